import { useEffect, useState } from "react";
import { useStableValue } from "@/lib/use-stable-value";
import { core } from "@/platform";
import type { MediaFilter, MediaItem } from "@/types/records";
import { bucketMediaQuery, type MemoryBucket } from "../buckets";

// The newest `limit` media of the selected bucket, for its cover choice, tags and
// capsule; loaded again when the bucket, the filter or the library's version changes.
// An answer for an older request is dropped; a failure shows none.
export function useBucketMedia(bucket: MemoryBucket | null, filter: MediaFilter, libraryVersion: number, limit: number): MediaItem[] {
  const [loaded, setLoaded] = useState<{ key: string; items: MediaItem[] }>({ key: "", items: [] });
  const query = useStableValue(bucket === null ? null : bucketMediaQuery(bucket, filter, 0, limit));
  const key = query === null ? "" : JSON.stringify([query, libraryVersion]);
  useEffect(() => {
    if (query === null) return;
    let current = true;
    core
      .listMemoryBucketMedia(query)
      .catch(() => [] as MediaItem[])
      .then((items) => current && setLoaded({ key, items }));
    return () => {
      current = false;
    };
  }, [query, key]);
  return loaded.key === key ? loaded.items : [];
}
