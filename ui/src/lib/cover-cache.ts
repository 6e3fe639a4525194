// Items fetched by id because a chosen cover is not in the loaded media list. The
// cache keeps the newest entries: inserting moves an item to the newest place, and the
// oldest go first once it holds more than its limit.

import type { MediaItem } from "@/types/records";

export const kCoverCacheLimit = 300;

// A new cache with the item added as the newest entry.
export function withCachedItem(
  cache: ReadonlyMap<number, MediaItem>,
  item: MediaItem,
  limit = kCoverCacheLimit,
): Map<number, MediaItem> {
  const next = new Map(cache);
  next.delete(item.id);
  next.set(item.id, item);
  for (const id of next.keys()) {
    if (next.size <= limit) break;
    next.delete(id);
  }
  return next;
}

// Stored covers as the core answers them: a number is a media id, anything else none.
export function readCovers(answer: Record<string, unknown>): Record<string, number | null> {
  const covers: Record<string, number | null> = {};
  for (const [bucketId, value] of Object.entries(answer)) {
    covers[bucketId] = typeof value === "number" && Number.isFinite(value) ? value : null;
  }
  return covers;
}
