import { useEffect, useEffectEvent } from "react";
import type { MediaSource, MonthRange } from "@/lib/media-source";
import type { LaidRow } from "@/lib/month-layout";

// The item ranges of the rows drawn, one per month and in drawing order.
export function rangesOf(rows: readonly LaidRow[]): MonthRange[] {
  const ranges: MonthRange[] = [];
  for (const row of rows) {
    if (row.kind !== "cells") continue;
    const last = ranges.at(-1);
    if (last && last.month === row.month && last.to === row.first) last.to = row.first + row.count;
    else ranges.push({ month: row.month, from: row.first, to: row.first + row.count });
  }
  return ranges;
}

// Asks the source for the items of the rows drawn whenever other rows come into view
// or the source is another. The rows are laid out afresh on every scroll step, and the
// source's own changes redraw them too; neither asks again while the same rows show.
export function useWantedRows(source: MediaSource, rows: readonly LaidRow[]): void {
  const rowsKey = rows.map((row) => row.id).join(",");
  const want = useEffectEvent((asked: MediaSource) => asked.want(rangesOf(rows)));
  useEffect(() => {
    want(source);
  }, [source, rowsKey]);
}
