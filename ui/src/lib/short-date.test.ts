import { describe, expect, it } from "vitest";
import { shortDate } from "./short-date";

describe("shortDate", () => {
  it.each([
    ["a day text", "2024-05-03", "en-US", "May 3, 2024"],
    ["a capture time late in the day", "2024-05-03T23:59:00", "en-US", "May 3, 2024"],
    ["a day record", { year: 2024, month: 5, day: 3 }, "en-US", "May 3, 2024"],
    ["the language's own order", "2024-05-03", "de", "3. Mai 2024"],
    ["the language's own month", "2024-05-03", "fi", "3.5.2024"],
  ] as const)("%s", (_, day, language, want) => {
    expect(shortDate(day, language)).toBe(want);
  });

  it("leaves the year out when asked", () => {
    expect(shortDate("2024-12-31", "en-US", { year: false })).toBe("Dec 31");
  });

  it("shows a moment by its day where the viewer is", () => {
    const moment = new Date(2024, 4, 3, 23, 30);
    expect(shortDate(moment, "en-US")).toBe("May 3, 2024");
  });
});
