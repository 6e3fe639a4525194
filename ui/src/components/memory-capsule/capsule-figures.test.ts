import { describe, expect, it } from "vitest";
import type { FaceRecord } from "@/types/records";
import {
  capsuleDateRange,
  centredScrollLeft,
  clockText,
  daysRevisited,
  labelsWith,
  labelsWithout,
  peopleLine,
  resonancePercent,
  stripWindow,
  tagSuggestions,
} from "./capsule-figures";
import { doubleClickZoom, kFitted, zoomBy } from "./zoom";

describe("the strip's window", () => {
  it.each([
    ["at the start", 0, 820, 100, { start: 0, end: 11 }],
    ["scrolled into the middle", 164 * 40 + 10, 820, 100, { start: 34, end: 52 }],
    ["at the end", 164 * 95, 820, 100, { start: 89, end: 100 }],
    ["fewer moments than fit", 0, 820, 3, { start: 0, end: 3 }],
    ["no moments", 0, 820, 0, { start: 0, end: 0 }],
    ["a strip not measured yet", 0, 0, 100, { start: 0, end: 7 }],
  ])("%s", (_name, scrollLeft, width, count, window) => {
    expect(stripWindow(scrollLeft, width, count)).toEqual(window);
  });

  it("centres a slot without scrolling past either end", () => {
    expect(centredScrollLeft(10, 820, 100)).toBe(10 * 164 + 82 - 410);
    expect(centredScrollLeft(0, 820, 100)).toBe(0);
    expect(centredScrollLeft(99, 820, 100)).toBe(100 * 164 - 820);
  });
});

describe("capsule texts", () => {
  it("reads dates and times as written, whatever the zone", () => {
    const items = [{ capturedAt: "2024-05-21T23:30:00-10:00" }, { capturedAt: "2024-05-03T00:10:00+14:00" }, { capturedAt: null }, { capturedAt: "2024-05-21T08:00:00" }];
    expect(capsuleDateRange(items, "en-US")).toBe("May 3, 2024 - May 21, 2024");
    expect(capsuleDateRange([items[0]], "en-US")).toBe("May 21, 2024");
    expect(daysRevisited(items)).toBe(2);
    expect(clockText("2024-05-21T23:30:00-10:00", "en-GB")).toBe("23:30");
    expect(clockText("2024-05-21", "en-GB")).toBeNull();
  });

  it.each([
    ["a score from the core's scale", 6.5, 50],
    ["a score already on the unit scale", 0.42, 42],
    ["no score", null, null],
  ])("image feel of %s", (_name, score, percent) => {
    expect(resonancePercent(score)).toBe(percent);
  });
});

describe("atmosphere labels", () => {
  const full = Array.from({ length: 24 }, (_, i) => `label${i}`);
  it.each([
    ["a new label", ["beach"], " Dining ", ["beach", "Dining"]],
    ["a label the item has, without case", ["beach"], "BEACH", null],
    ["a blank", ["beach"], "  ", null],
    ["a 25th label", full, "one_more", null],
  ])("adds %s", (_name, labels, added, result) => {
    expect(labelsWith(labels, added)).toEqual(result);
  });

  it("removes a label without case and suggests labels of the capsule and the taxonomy", () => {
    expect(labelsWithout(["beach", "Dining"], " dining")).toEqual(["beach"]);
    expect(tagSuggestions(["hiking", "Beach", "beach", "éclair", "city_break"], "")).toEqual(["Beach", "city_break", "éclair", "hiking"]);
    expect(tagSuggestions(["hiking", "Beach", "city_break"], " BEA")).toEqual(["Beach"]);
  });
});

describe("the people of a moment", () => {
  const face = (id: number, personId: number | null, personName: string | null): FaceRecord => ({
    id,
    mediaItemId: 1,
    bbox: [],
    personId,
    personName,
    matchConfidence: null,
    facePreviewPath: null,
  });
  it("names faces and hand-made links once, sorted, and counts faces nobody named", () => {
    const line = peopleLine(
      [face(1, 2, "Zoé"), face(2, null, null), face(3, 1, "ann"), face(4, null, null)],
      [
        { personId: 1, displayName: "ann" },
        { personId: 5, displayName: "Émile" },
      ],
      9,
    );
    expect(line).toEqual({ count: 6, names: ["ann", "Émile", "Zoé"], unnamedFaces: 2 });
    expect(peopleLine([], [], 3)).toEqual({ count: 3, names: [], unnamedFaces: 0 });
  });
});

describe("the zoomable photo's view", () => {
  it("keeps the point under the pointer in place and stays between 1 and 6", () => {
    const zoomed = zoomBy(kFitted, 2, { x: 100, y: -50 });
    expect(zoomed).toEqual({ scale: 2, x: -100, y: 50 });
    expect(zoomBy(zoomed, 10).scale).toBe(6);
    expect(zoomBy({ scale: 1.2, x: 30, y: 30 }, 1 / 1.2)).toEqual(kFitted);
    expect(zoomBy({ scale: 1.0009 * 1.2, x: 5, y: 5 }, 1 / 1.2)).toEqual(kFitted);
  });

  it("double-clicks to 2.85 at the pointer, and back to fitted once zoomed", () => {
    expect(doubleClickZoom(kFitted, { x: 10, y: 0 })).toEqual({ scale: 2.85, x: 10 - 10 * 2.85, y: 0 });
    expect(doubleClickZoom({ scale: 1.06, x: 3, y: 4 }, { x: 0, y: 0 })).toEqual(kFitted);
  });
});
