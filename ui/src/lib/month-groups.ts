// The month-grouped media grid's months: the month an item is shown under, the order of
// months (newest first, or oldest first when the list is sorted so; undated last either
// way), a list held whole grouped by month, and a month's heading.

import type { MediaItem } from "@/types/records";
import { formatDay } from "@/lib/i18n/locale-format";

export const kUndatedMonth = "0000-00";

export interface MonthGroup {
  key: string;
  items: MediaItem[];
}

export function monthKeyOf(item: Pick<MediaItem, "capturedAt">): string {
  const captured = item.capturedAt ?? "";
  return captured.length >= 7 ? captured.slice(0, 7) : kUndatedMonth;
}

// The order months are shown in: newest first, or oldest first when the list is sorted
// so; undated last either way.
export function compareMonths(a: string, b: string, oldestFirst = false): number {
  const undated = Number(a === kUndatedMonth) - Number(b === kUndatedMonth);
  if (undated !== 0) return undated;
  const newestFirst = a < b ? 1 : a > b ? -1 : 0;
  return oldestFirst ? -newestFirst : newestFirst;
}

export function groupByMonth(items: MediaItem[], oldestFirst = false): MonthGroup[] {
  const groups = new Map<string, MediaItem[]>();
  for (const item of items) {
    const key = monthKeyOf(item);
    const list = groups.get(key);
    if (list) list.push(item);
    else groups.set(key, [item]);
  }
  return [...groups.entries()]
    .map(([key, list]) => ({ key, items: list }))
    .sort((a, b) => compareMonths(a.key, b.key, oldestFirst));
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
