// Which local file an item is shown from: its thumbnail, its original, or for the
// viewer a video or image source with a fallback.

import { assetUrl } from "@/platform";
import type { MediaItem, TrombinoscopeRow } from "@/types/records";

export function thumbnailUrl(item: Pick<MediaItem, "thumbnailPath">): string | null {
  return assetUrl(item.thumbnailPath);
}

// The original's URL (or the thumbnail's when it has none); with preferOriginal false
// the other way round.
export function imageUrl(item: Pick<MediaItem, "filePath" | "thumbnailPath">, preferOriginal = true): string | null {
  const original = assetUrl(item.filePath);
  const thumbnail = assetUrl(item.thumbnailPath);
  return preferOriginal ? original ?? thumbnail : thumbnail ?? original;
}

export type ViewerSource =
  | { kind: "video"; src: string; posterSrc: string | null }
  | { kind: "image"; src: string; fallbackSrc: string | null };

// Formats the webview decodes itself; others (raw, HEIC, TIFF ...) show the thumbnail.
const kBrowserImage = /\.(jpe?g|png|gif|webp|avif|bmp|svg)$/i;

export function viewerSource(item: MediaItem): ViewerSource | null {
  const thumbnail = thumbnailUrl(item);
  if (item.mediaType === "video") {
    const file = assetUrl(item.filePath);
    if (file) return { kind: "video", src: file, posterSrc: thumbnail };
    return thumbnail ? { kind: "image", src: thumbnail, fallbackSrc: null } : null;
  }
  if (kBrowserImage.test(item.filePath)) {
    const original = imageUrl(item);
    if (!original) return null;
    return { kind: "image", src: original, fallbackSrc: thumbnail && thumbnail !== original ? thumbnail : null };
  }
  return thumbnail ? { kind: "image", src: thumbnail, fallbackSrc: null } : null;
}

// A minimal item for a people-overview row, enough to compute its picture's URLs.
export function itemFromTrombinoscopeRow(row: TrombinoscopeRow): MediaItem {
  return {
    id: row.mediaItemId,
    filePath: row.filePath,
    fileName: "",
    mediaType: row.mediaType,
    width: row.width,
    height: row.height,
    thumbnailPath: row.thumbnailPath,
  };
}
