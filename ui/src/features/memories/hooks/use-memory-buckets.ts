import { useCallback, useEffect, useRef, useState } from "react";
import { useStableValue } from "@/lib/use-stable-value";
import { core } from "@/platform";
import type { MediaFilter, MemoryBucketSummary, MemoryKind } from "@/types/records";
import { firstBucketPage } from "./timeline-ahead";

export interface MemoryBucketList {
  buckets: MemoryBucketSummary[];
  // How many there are before the list is cut; null until the first answer.
  total: number | null;
  // A load of this kind has answered or failed.
  answered: boolean;
  loading: boolean;
  // Timeline: an older page of months can be loaded.
  hasMore: boolean;
  loadMore: () => void;
}

// One empty list for every render without buckets: the screen derives its cards from
// the list once per list, not once per render.
const kNoBuckets: MemoryBucketSummary[] = [];

interface Pages {
  key: string;
  kind: MemoryKind;
  buckets: MemoryBucketSummary[];
  total: number;
  nextBeforeMonth: string | null;
}

// The core's buckets of one kind under the screen's filter, loaded again whenever the
// kind, the filter or the library's version changes; the timeline's older months come
// a page at a time. An answer for an older request is dropped, and a failed load keeps
// what was shown. Nothing is asked while `wanted` is false (what was shown stays).
export function useMemoryBuckets(kind: MemoryKind, filter: MediaFilter, libraryVersion: number, wanted = true): MemoryBucketList {
  const stableFilter = useStableValue(filter);
  const key = JSON.stringify([kind, stableFilter, libraryVersion]);
  const [pages, setPages] = useState<Pages | null>(null);
  const [loading, setLoading] = useState(false);
  const [answeredKind, setAnsweredKind] = useState<MemoryKind | null>(null);
  const latest = useRef(key);
  latest.current = key;

  useEffect(() => {
    if (!wanted) return;
    let current = true;
    setLoading(true);
    firstBucketPage(kind, stableFilter)
      .then((page) => current && setPages({ key, kind, buckets: page.buckets, total: page.total, nextBeforeMonth: page.nextBeforeMonth }))
      .catch(() => undefined)
      .finally(() => {
        if (!current) return;
        setLoading(false);
        setAnsweredKind(kind);
      });
    return () => {
      current = false;
    };
  }, [key, kind, stableFilter, wanted]);

  const shown = pages !== null && pages.key === key ? pages : null;
  const before = shown?.nextBeforeMonth ?? null;
  const loadMore = useCallback(() => {
    if (before === null || loading) return;
    const asked = key;
    setLoading(true);
    core
      .listMemoryBuckets(kind, stableFilter, before)
      .then((page) => {
        if (latest.current !== asked) return;
        setPages((now) =>
          now && now.key === asked && now.nextBeforeMonth === before
            ? { ...now, buckets: [...now.buckets, ...page.buckets], total: now.total + page.total, nextBeforeMonth: page.nextBeforeMonth }
            : now,
        );
      })
      .catch(() => undefined)
      .finally(() => latest.current === asked && setLoading(false));
  }, [before, loading, key, kind, stableFilter]);

  // While the filter or the library's version is asked for anew, the last answer of
  // the same kind stays on screen.
  const list = shown ?? (pages?.kind === kind ? pages : null);
  return {
    buckets: list?.buckets ?? kNoBuckets,
    total: list?.total ?? null,
    answered: answeredKind === kind,
    loading,
    hasMore: shown !== null && before !== null,
    loadMore,
  };
}
