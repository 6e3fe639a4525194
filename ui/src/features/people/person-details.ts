// What the side panel tells about a named person from their recent media: where they
// are seen most, the moments they appear in, and the titles of their highlights.

import { placeText } from "@/lib/place-pins";
import { sceneLabels } from "@/lib/scene-labels";
import type { MediaItem } from "@/types/records";
import { formatDay } from "@/lib/i18n/locale-format";
import { shortDate } from "@/lib/short-date";

const kTravelWords = /travel|trip|beach|mountain|lake|outdoor|vacation/i;
export const kMaxMoments = 8;

// The scene labels of the media by how often they occur (ties in first-seen order).
export function frequentMoments(items: Pick<MediaItem, "sceneTags">[], limit = kMaxMoments): string[] {
  const counts = new Map<string, number>();
  for (const item of items) for (const { label } of sceneLabels(item.sceneTags)) counts.set(label, (counts.get(label) ?? 0) + 1);
  return [...counts.entries()]
    .sort((a, b) => b[1] - a[1])
    .slice(0, limit)
    .map(([label]) => label);
}

export function travelMomentCount(items: Pick<MediaItem, "sceneTags">[]): number {
  return items.filter((item) => sceneLabels(item.sceneTags).some((l) => kTravelWords.test(l.label))).length;
}

// "May 2024" (or "May 3, 2024" compact) for the date a capture text starts with, or
// null; read as written, in every time zone.
export function seenText(text: string | null | undefined, compact: boolean, locale?: string): string | null {
  if (!/^\d{4}-\d{2}-\d{2}/.test(text ?? "")) return null;
  const day = text as string;
  return compact
    ? shortDate(day, locale)
    : formatDay(day, { month: "short", year: "numeric" }, locale);
}

// A highlight's title: its best scene label, else its capture date, else null.
export function highlightTitle(item: MediaItem, labelName: (slug: string) => string, locale?: string): string | null {
  const best = [...sceneLabels(item.sceneTags)].sort((a, b) => b.score - a.score)[0];
  if (best) return labelName(best.label);
  return seenText(item.capturedAt, true, locale);
}

export function highlightLine(item: MediaItem): string {
  return placeText(item) || (item.capturedAt ?? "").slice(0, 10);
}

export interface SquareCrop {
  width: number;
  height: number;
  left: number;
  top: number;
}

// How to draw a picture so that a face fills a square of side `side`: the box is
// scaled from the item's pixel size (its stored width and height when known, else the
// picture's own) to the picture, zoomed to fill the square with a little room, and
// centred on the box. Null without a usable box or before the picture is known.
export function faceCrop(
  bbox: number[],
  source: { width?: number | null; height?: number | null },
  natural: { width: number; height: number },
  side: number,
): SquareCrop | null {
  if (bbox.length < 4 || natural.width <= 0 || natural.height <= 0) return null;
  const sourceWidth = (source.width ?? 0) > 0 ? (source.width as number) : natural.width;
  const sourceHeight = (source.height ?? 0) > 0 ? (source.height as number) : natural.height;
  const sx = natural.width / sourceWidth;
  const sy = natural.height / sourceHeight;
  const [x, y, w, h] = [bbox[0] * sx, bbox[1] * sy, bbox[2] * sx, bbox[3] * sy];
  const zoom = (side / Math.max(w, h, 1)) * 1.12;
  const centreX = (x + w / 2) * zoom;
  const centreY = (y + h / 2) * zoom;
  return { width: natural.width * zoom, height: natural.height * zoom, left: side / 2 - centreX, top: side / 2 - centreY };
}
