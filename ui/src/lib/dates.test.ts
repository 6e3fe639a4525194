import { afterEach, describe, expect, it, vi } from "vitest";
import { capturedDateText, leadingDate } from "./dates";

describe("capturedDateText", () => {
  afterEach(() => {
    vi.unstubAllEnvs();
  });

  it.each([
    ["2023-07-14T23:30:00", "July 14, 2023"],
    ["2023-07-14T00:10:00+02:00", "July 14, 2023"],
    ["2023-07-14", "July 14, 2023"],
    ["2023-07", null],
    ["", null],
    [null, null],
    ["2023-13-01", null],
  ])("%j reads %j", (capturedAt, want) => {
    expect(capturedDateText(capturedAt, "en-US")).toBe(want);
  });

  it("keeps the written date whatever the time zone", () => {
    expect(leadingDate("2020-01-01T00:00:00Z")).toEqual({ year: 2020, month: 1, day: 1 });
    expect(capturedDateText("2020-01-01T00:00:00Z", "en-US")).toBe("January 1, 2020");
  });
});
