import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { readCovers, withCachedItem } from "@/lib/cover-cache";
import { core } from "@/platform";
import type { MediaItem } from "@/types/records";

export interface BucketCovers {
  // Stored cover per bucket id: a media id, or null for the automatic cover.
  covers: Record<string, number | null>;
  // The stored cover's item of a bucket when it is known (loaded or fetched), else null.
  coverItem(bucketId: string): MediaItem | null;
  // Stores a cover (null: back to automatic). A failure leaves the cover as it was.
  setCover(bucketId: string, mediaId: number | null): Promise<void>;
}

// The covers chosen for a list of memory buckets. They are read in one call whenever
// the list changes (an answer for an older list is dropped; a failure keeps what was
// shown), and chosen cover items missing from the loaded list are fetched by id into
// a small cache.
export function useBucketCovers(bucketIds: string[], items: MediaItem[]): BucketCovers {
  const [covers, setCovers] = useState<Record<string, number | null>>({});
  const [cache, setCache] = useState<Map<number, MediaItem>>(() => new Map());
  const byId = useMemo(() => new Map(items.map((item) => [item.id, item])), [items]);
  const requested = useRef(new Set<number>());
  // Reads and writes are stamped from one clock. A read sent before a bucket's cover
  // was stored may be answered after it, with the cover it replaced: such a read says
  // nothing about that bucket. A write in flight counts as newer than every read.
  const clock = useRef(0);
  const writtenAt = useRef(new Map<string, number>());
  const idsKey = bucketIds.join("\u0000");

  useEffect(() => {
    if (idsKey === "") return;
    let current = true;
    const askedAt = ++clock.current;
    core
      .memoryBucketGetCoversBatch(idsKey.split("\u0000"))
      .then((answer) => {
        if (!current) return;
        const read = readCovers(answer);
        for (const bucketId of Object.keys(read)) {
          if ((writtenAt.current.get(bucketId) ?? 0) > askedAt) delete read[bucketId];
        }
        setCovers((before) => ({ ...before, ...read }));
      })
      .catch(() => undefined); // the computed covers stay
    return () => {
      current = false;
    };
  }, [idsKey]);

  const fetchItem = useCallback(async (id: number) => {
    if (requested.current.has(id)) return;
    requested.current.add(id);
    try {
      const item = await core.getMediaItemById(id);
      if (item) setCache((before) => withCachedItem(before, item));
    } catch {
      requested.current.delete(id); // asked again on the next change
    }
  }, []);

  useEffect(() => {
    for (const id of Object.values(covers)) {
      if (id !== null && !byId.has(id) && !cache.has(id)) void fetchItem(id);
    }
  }, [covers, byId, cache, fetchItem]);

  const coverItem = useCallback(
    (bucketId: string) => {
      const id = covers[bucketId];
      if (id === null || id === undefined) return null;
      return byId.get(id) ?? cache.get(id) ?? null;
    },
    [covers, byId, cache],
  );

  const setCover = useCallback(async (bucketId: string, mediaId: number | null) => {
    const written = writtenAt.current;
    const before = written.get(bucketId);
    written.set(bucketId, Number.POSITIVE_INFINITY);
    try {
      await core.memoryBucketSetCover(bucketId, mediaId);
    } catch {
      if (before === undefined) written.delete(bucketId);
      else written.set(bucketId, before);
      return;
    }
    written.set(bucketId, ++clock.current);
    setCovers((covers) => ({ ...covers, [bucketId]: mediaId }));
  }, []);

  return { covers, coverItem, setCover };
}
