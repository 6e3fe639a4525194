import { useEffect, useState } from "react";
import { core } from "@/platform";
import type { MediaFilter, MediaItem } from "@/types/records";
import { bucketMediaQuery, type MemoryBucket } from "../buckets";

// The newest `limit` media of the selected bucket, for its cover choice, tags and
// capsule; loaded again when the bucket, the filter or the library's version changes.
// An answer for an older request is dropped; a failure shows none.
export function useBucketMedia(bucket: MemoryBucket | null, filter: MediaFilter, libraryVersion: number, limit: number): MediaItem[] {
  const [loaded, setLoaded] = useState<{ key: string; items: MediaItem[] }>({ key: "", items: [] });
  const key = bucket === null ? "" : JSON.stringify([bucket.id, filter, libraryVersion, limit]);
  useEffect(() => {
    if (bucket === null) return;
    let current = true;
    core
      .listMemoryBucketMedia(bucketMediaQuery(bucket, filter, 0, limit))
      .catch(() => [] as MediaItem[])
      .then((items) => current && setLoaded({ key, items }));
    return () => {
      current = false;
    };
    // The key holds the bucket, the filter, the version and the limit.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key]);
  return loaded.key === key ? loaded.items : [];
}
