import { describe, expect, it } from "vitest";
import { makeItem } from "@/testing/data";
import { afterEach, beforeEach } from "vitest";
import { captureTimeText, filmstripEverySecs, hasTag, headerLine, scorePercent } from "./viewer-figures";

describe("filmstripEverySecs", () => {
  it.each([
    [null, 3],
    [0, 3],
    [7200, 12],
    [2, 0.5],
    [40, 5],
  ])("a video of %j s takes a frame every %d s", (duration, want) => {
    expect(filmstripEverySecs(duration)).toBe(want);
  });
});

describe("viewer texts", () => {
  it("writes dimensions, size and when the item was taken", () => {
    expect(headerLine(makeItem(1, { width: 4032, height: null, fileSize: 1_572_864 }), "14 Jul 2023, 09:30")).toBe(
      "4032x? | 1.50 MB | 14 Jul 2023, 09:30",
    );
    expect(headerLine(makeItem(1, { width: 10, height: 20, fileSize: 512, capturedAt: null }), "No capture date")).toBe(
      "10x20 | 512 B | No capture date",
    );
  });

  it.each([
    [0.9, 90],
    [0.025, 3],
    [0.02, null],
    [0, null],
  ])("a score of %d shows %j %%", (score, want) => {
    expect(scorePercent(score)).toBe(want);
  });

  it("refuses a tag already on the item whatever its case and blanks", () => {
    expect(hasTag(["Beach", "sunset"], "  beach ")).toBe(true);
    expect(hasTag(["Beach"], "beaches")).toBe(false);
  });
});

// The header once said "2022-11-09T14:19:04+00:00" and so named UTC for a camera's
// clock, whose zone it did not know.
describe("when an item was taken", () => {
  const taken = "2022-11-09T14:19:04+00:00";
  let zone: string | undefined;
  beforeEach(() => {
    zone = process.env.TZ;
    process.env.TZ = "America/New_York"; // a viewer five hours behind UTC that day
  });
  afterEach(() => {
    process.env.TZ = zone;
  });

  it.each([
    ["a camera's clock reads as its digits, with no zone", { capturedAt: taken, clock: "camera", offset: null }, "de", ["9. Nov. 2022", "14:19"], ["UTC", "GMT", "EST", "+00"]],
    ["the zone the camera wrote follows it", { capturedAt: taken, clock: "camera", offset: "+02:00" }, "en", ["2022", "(UTC+02:00)"], ["EST", "GMT"]],
    ["a moment in UTC reads in the viewer's zone, named", { capturedAt: taken, clock: "instant", offset: null }, "de", ["9. Nov. 2022", "09:19"], ["14:19"]],
    ["before the core answers, the day alone", null, "fr", ["9 nov. 2022"], ["14", ":"]],
    ["an answer about an earlier time counts for nothing", { capturedAt: "2020-01-01T00:00:00+00:00", clock: "camera", offset: null }, "fr", ["9 nov. 2022"], [":"]],
  ])("%s", (_name, time, language, present, absent) => {
    const text = captureTimeText(taken, time, language) ?? "";
    for (const part of present) expect(text).toContain(part);
    for (const part of absent) expect(text).not.toContain(part);
  });

  it("has nothing to show for a missing or unreadable time", () => {
    expect(captureTimeText(null, null)).toBeNull();
    expect(captureTimeText("not a date", { capturedAt: "not a date", clock: "camera", offset: null })).toBeNull();
  });
});
