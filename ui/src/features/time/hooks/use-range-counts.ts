import { useEffect, useMemo, useState } from "react";
import { core } from "@/platform";
import type { CalendarDayCount, MediaFilter } from "@/types/records";

export interface RangeCounts {
  counts: CalendarDayCount[];
  // A fetch runs, or the last one failed (the previous counts stay shown).
  loading: boolean;
}

// The per-day counts of a range from one query; null asks nothing. A newer range drops
// the answer of an older one, and a failure keeps the counts shown before.
export function useRangeCounts(
  range: { start: string; endExclusive: string } | null,
  filter: MediaFilter,
  useMtimeFallback: boolean,
): RangeCounts {
  const key = range ? JSON.stringify([range.start, range.endExclusive, filter, useMtimeFallback]) : "";
  const [state, setState] = useState<{ key: string; counts: CalendarDayCount[] }>({ key: "", counts: [] });
  useEffect(() => {
    if (key === "") return;
    const [start, endExclusive, f, mtime] = JSON.parse(key) as [string, string, MediaFilter, boolean];
    let current = true;
    core
      .getCalendarRangeCounts({ start, endExclusive, filter: f, useMtimeFallback: mtime })
      .then((counts) => {
        if (current) setState({ key, counts });
      })
      .catch(() => undefined); // the previous counts stay, still marked as loading
    return () => {
      current = false;
    };
  }, [key]);
  return useMemo(() => ({ counts: state.counts, loading: key !== "" && state.key !== key }), [state, key]);
}
