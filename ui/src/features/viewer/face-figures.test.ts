import { describe, expect, it } from "vitest";
import type { FaceRecord } from "@/types/records";
import { boxColour, boxSourceSize, detectionFrameSecs, facesOnFrame, numberFaces, placeBox } from "./face-figures";

const face = (id: number, overrides: Partial<FaceRecord> = {}): FaceRecord => ({
  id,
  mediaItemId: 1,
  bbox: [10, 20, 30, 40],
  personId: null,
  personName: null,
  matchConfidence: null,
  facePreviewPath: null,
  ...overrides,
});

describe("face boxes", () => {
  it.each([
    ["a picture shown at its own size", [10, 20, 30, 40], { width: 400, height: 300 }, { width: 400, height: 300 }, { left: 10, top: 20, width: 30, height: 40 }],
    ["a picture shown at half size", [10, 20, 30, 40], { width: 400, height: 300 }, { width: 200, height: 150 }, { left: 5, top: 10, width: 15, height: 20 }],
    ["letterboxed left and right", [0, 0, 100, 100], { width: 100, height: 100 }, { width: 300, height: 100 }, { left: 100, top: 0, width: 100, height: 100 }],
    ["a scaled video frame measured in the item's pixels", [960, 540, 192, 108], { width: 1920, height: 1080 }, { width: 320, height: 180 }, { left: 160, top: 90, width: 32, height: 18 }],
    ["a box of too few numbers", [1, 2, 3], { width: 10, height: 10 }, { width: 10, height: 10 }, null],
    ["a picture not loaded yet", [1, 2, 3, 4], { width: 0, height: 0 }, { width: 10, height: 10 }, null],
  ])("%s", (_name, bbox, source, shown, place) => {
    expect(placeBox(bbox, source, shown)).toEqual(place);
  });

  it.each([
    ["the original photo: its natural size", false, { width: 4032, height: 3024 }, { width: 512, height: 384 }],
    ["a photo's thumbnail: the item's size", true, { width: 4032, height: 3024 }, { width: 4032, height: 3024 }],
    ["a scaled video frame: the item's size", true, { width: 1920, height: 1080 }, { width: 1920, height: 1080 }],
    ["a stand-in for an item of unknown size: its natural size", true, { width: 1920, height: null }, { width: 512, height: 384 }],
  ])("measures boxes over %s", (_name, standIn, item, size) => {
    expect(boxSourceSize(standIn, item, { width: 512, height: 384 })).toEqual(size);
  });

  it("numbers faces by id and cycles three colours", () => {
    expect(numberFaces([face(9), face(3), face(5)]).map(({ face: f, n }) => [f.id, n])).toEqual([[3, 1], [5, 2], [9, 3]]);
    expect([1, 2, 3, 4, 0].map(boxColour)).toEqual([
      "var(--color-sorvi-accent)",
      "var(--color-sorvi-tertiary)",
      "var(--color-sorvi-secondary)",
      "var(--color-sorvi-accent)",
      "var(--color-sorvi-accent)",
    ]);
  });
});

describe("faces of a video frame", () => {
  const faces = numberFaces([face(1), face(2, { sourceFrameSecs: 12.1 }), face(3, { sourceFrameSecs: 12.2 }), face(4, { sourceFrameSecs: 11.9 })]);
  it.each([
    ["before a frame time is chosen: faces of no frame", null, [1]],
    ["at 12.0 s: within 0.15 s only", 12.0, [2, 4]],
  ])("%s", (_name, secs, ids) => {
    expect(facesOnFrame(faces, secs).map(({ face: f }) => f.id)).toEqual(ids);
  });
});

describe("the detection time of a video", () => {
  it.each([
    ["paused at the very end", 10, 10, 9.96],
    ["in the middle", 4.5, 10, 4.5],
    ["of unknown length", 7, null, 7],
    ["before the start", -1, 10, 0],
  ])("%s", (_name, current, duration, secs) => {
    expect(detectionFrameSecs(current, duration)).toBeCloseTo(secs);
  });
});
