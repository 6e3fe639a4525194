import { describe, expect, it } from "vitest";
import { makeItem } from "@/testing/data";
import { filmstripEverySecs, hasTag, headerLine, scorePercent } from "./viewer-figures";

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
  it("writes dimensions, size and the stored capture time", () => {
    expect(headerLine(makeItem(1, { width: 4032, height: null, fileSize: 1_572_864, capturedAt: "2023-07-14T09:30:00" }), "No capture date")).toBe(
      "4032x? | 1.50 MB | 2023-07-14T09:30:00",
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
