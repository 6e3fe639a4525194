// Where the viewer draws face boxes and which faces it draws: boxes are given in the
// pixels of the decoded source image and are scaled to the picture as shown.

import type { FaceRecord } from "@/types/records";

export interface NumberedFace {
  face: FaceRecord;
  // 1, 2, 3 ... in id order; labels the box and the row.
  n: number;
}

export function numberFaces(faces: FaceRecord[]): NumberedFace[] {
  return [...faces].sort((a, b) => a.id - b.id).map((face, i) => ({ face, n: i + 1 }));
}

export interface Size {
  width: number;
  height: number;
}

export interface BoxPlace {
  left: number;
  top: number;
  width: number;
  height: number;
}

// The box over a picture shown at `shown`, whose source image is `source` pixels; the
// picture is fitted inside the shown area, so it may be letterboxed either way. Null
// without a box of four numbers or a usable source size.
export function placeBox(bbox: number[], source: Size, shown: Size): BoxPlace | null {
  if (bbox.length < 4 || source.width <= 0 || source.height <= 0) return null;
  const scale = Math.min(shown.width / source.width, shown.height / source.height);
  const ox = (shown.width - source.width * scale) / 2;
  const oy = (shown.height - source.height * scale) / 2;
  const [x, y, w, h] = bbox;
  return { left: ox + x * scale, top: oy + y * scale, width: w * scale, height: h * scale };
}

// The source size boxes are measured in. Boxes are in the pixels of the upright source
// image, which the original shows at its natural size. A stand-in for it (the thumbnail
// a photo falls back to, a video's frame picture, which may be a scaled preview) is
// smaller: its boxes are measured in the item's own size when the item knows it.
export function boxSourceSize(
  isStandIn: boolean,
  item: { width?: number | null; height?: number | null },
  natural: Size,
): Size {
  const width = item.width ?? 0;
  const height = item.height ?? 0;
  if (isStandIn && width > 0 && height > 0) return { width, height };
  return natural;
}

const kSameFrameSecs = 0.15;

// The faces to draw on a video frame: before any frame time is chosen, those taken
// from no particular frame; after, those of that frame (within 0.15 s).
export function facesOnFrame(faces: NumberedFace[], frameSecs: number | null): NumberedFace[] {
  return faces.filter(({ face }) => {
    const secs = face.sourceFrameSecs;
    if (frameSecs === null) return secs === undefined || secs === null;
    return secs !== undefined && secs !== null && Math.abs(secs - frameSecs) < kSameFrameSecs;
  });
}

export const kBoxColours = ["var(--color-sorvi-accent)", "var(--color-sorvi-tertiary)", "var(--color-sorvi-secondary)"];

export function boxColour(n: number): string {
  return kBoxColours[(Math.max(1, n) - 1) % kBoxColours.length];
}

// The time sent with a detection on a video: the player's position, kept 40 ms short
// of the end when the length is known (a frame can still be taken there).
export function detectionFrameSecs(currentTime: number, durationSecs: number | null | undefined): number {
  const t = Number.isFinite(currentTime) ? currentTime : 0;
  if (durationSecs !== null && durationSecs !== undefined && durationSecs > 0) return Math.min(Math.max(0, t), Math.max(0, durationSecs - 0.04));
  return Math.max(0, t);
}
