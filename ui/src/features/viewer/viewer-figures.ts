// Small rules of the viewer, kept apart so they can be checked without a page.

import { byteSizeText, sizeText } from "@/lib/format";
import type { MediaItem } from "@/types/records";

// Seconds between filmstrip frames: an eighth of the video, between 0.5 and 12 s (a
// video of unknown length counts as 24 s).
export function filmstripEverySecs(durationSecs: number | null | undefined): number {
  const duration = durationSecs !== null && durationSecs !== undefined && durationSecs > 0 ? durationSecs : 24;
  return Math.max(0.5, Math.min(12, duration / 8));
}

// "4032x3024 | 2.10 MB | 2023-07-14T09:30:00" with the capture time as stored.
export function headerLine(item: MediaItem, noDate: string): string {
  return [sizeText(item), byteSizeText(item.fileSize), item.capturedAt || noDate].join(" | ");
}

// The percentage a scene-label score shows, or null below 2 %.
export function scorePercent(score: number): number | null {
  return score > 0.02 ? Math.round(score * 100) : null;
}

// Whether a typed tag is already on the item (compared trimmed and without case).
export function hasTag(values: string[], candidate: string): boolean {
  const wanted = candidate.trim().toLowerCase();
  return values.some((v) => v.trim().toLowerCase() === wanted);
}
