// The month-grouped media grid's layout: items grouped by capture month (newest month
// first, or oldest first when the list is sorted so; undated last either way) and cut
// into rows of a fixed number of cells, each group under a heading row. Positions
// count over the whole grid in display order.

import type { MediaItem } from "@/types/records";
import { formatDay } from "@/lib/i18n/locale-format";

export const kUndatedMonth = "0000-00";

export interface MonthGroup {
  key: string;
  items: MediaItem[];
}

export type GridRow =
  | { kind: "heading"; key: string }
  | { kind: "cells"; items: MediaItem[]; firstIndex: number };

export function monthKeyOf(item: Pick<MediaItem, "capturedAt">): string {
  const captured = item.capturedAt ?? "";
  return captured.length >= 7 ? captured.slice(0, 7) : kUndatedMonth;
}

export function groupByMonth(items: MediaItem[], oldestFirst = false): MonthGroup[] {
  const groups = new Map<string, MediaItem[]>();
  for (const item of items) {
    const key = monthKeyOf(item);
    const list = groups.get(key);
    if (list) list.push(item);
    else groups.set(key, [item]);
  }
  const newestFirst = (a: MonthGroup, b: MonthGroup) => (a.key < b.key ? 1 : a.key > b.key ? -1 : 0);
  const undatedLast = (a: MonthGroup, b: MonthGroup) => Number(a.key === kUndatedMonth) - Number(b.key === kUndatedMonth);
  return [...groups.entries()]
    .map(([key, list]) => ({ key, items: list }))
    .sort((a, b) => undatedLast(a, b) || (oldestFirst ? -newestFirst(a, b) : newestFirst(a, b)));
}

export function gridRows(groups: MonthGroup[], columns: number): GridRow[] {
  const rows: GridRow[] = [];
  let index = 0;
  for (const group of groups) {
    rows.push({ kind: "heading", key: group.key });
    for (let start = 0; start < group.items.length; start += columns) {
      const items = group.items.slice(start, start + columns);
      rows.push({ kind: "cells", items, firstIndex: index });
      index += items.length;
    }
  }
  return rows;
}

// "May 2024" in the interface language, or "Undated". The month is named as written in
// the key: no time zone can move it to a neighbouring month.
export function monthHeading(key: string, locale?: string): string {
  const match = /^(\d{4})-(\d{2})$/.exec(key);
  if (key === kUndatedMonth || !match) return key === kUndatedMonth ? "Undated" : key;
  const month = Number(match[2]);
  if (month < 1 || month > 12) return key;
  return formatDay({ year: Number(match[1]), month, day: 15 }, { month: "long", year: "numeric" }, locale);
}
