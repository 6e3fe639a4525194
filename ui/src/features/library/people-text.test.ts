import { describe, expect, it } from "vitest";
import { t } from "@/lib/i18n/i18n";
import type { FaceRecord } from "@/types/records";
import { peopleText } from "./people-text";

const face = (id: number, personName: string | null): FaceRecord => ({
  id,
  mediaItemId: 1,
  bbox: [0, 0, 10, 10],
  personId: personName ? id : null,
  personName,
  matchConfidence: null,
  facePreviewPath: null,
});

describe("peopleText", () => {
  it.each<[string, FaceRecord[], string | null]>([
    ["no faces", [], null],
    ["named people once each, in face order", [face(1, "Ann"), face(2, "Bo"), face(3, "Ann")], "Ann, Bo"],
    ["named and unnamed faces", [face(1, "Ann"), face(2, null)], "Ann + 1 unidentified person"],
    ["only unnamed faces", [face(1, null), face(2, " "), face(3, null)], "3 unidentified persons"],
  ])("%s", (_name, faces, want) => {
    expect(peopleText(faces, t)).toBe(want);
  });
});
