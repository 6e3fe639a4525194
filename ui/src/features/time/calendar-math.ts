// Calendar arithmetic on "YYYY-MM-DD" texts. Days are turned into dates at noon UTC
// before adding or taking away: a local midnight can fall into a daylight-saving gap
// (and a local day can be skipped altogether, as Samoa's 30 December 2011 was), so
// local dates would shift results into a neighbouring day in some zones. Months are
// "YYYY-MM-01" texts; weeks start on Monday.

import type { CalendarDayCount } from "@/types/records";

export type CalendarView = "month" | "week" | "agenda" | "year";

const pad2 = (n: number) => String(n).padStart(2, "0");

export function dayDate(day: string): Date {
  const [y, m, d] = day.slice(0, 10).split("-").map(Number);
  return new Date(Date.UTC(y, m - 1, d, 12));
}

export function dayText(date: Date): string {
  return `${date.getUTCFullYear()}-${pad2(date.getUTCMonth() + 1)}-${pad2(date.getUTCDate())}`;
}

export function isDay(text: string | null | undefined): text is string {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text ?? "");
  if (!match) return false;
  const date = dayDate(text as string);
  return date.getUTCMonth() + 1 === Number(match[2]) && date.getUTCDate() === Number(match[3]);
}

export function addDays(day: string, n: number): string {
  const date = dayDate(day);
  date.setUTCDate(date.getUTCDate() + n);
  return dayText(date);
}

export function mondayOf(day: string): string {
  const weekday = (dayDate(day).getUTCDay() + 6) % 7; // Monday 0 ... Sunday 6
  return addDays(day, -weekday);
}

export function monthStart(day: string): string {
  return `${day.slice(0, 7)}-01`;
}

export function addMonths(month: string, n: number): string {
  const [y, m] = month.split("-").map(Number);
  const date = new Date(Date.UTC(y, m - 1 + n, 1, 12));
  return dayText(date);
}

export function yearOf(day: string): number {
  return Number(day.slice(0, 4));
}

export function monthNumber(day: string): number {
  return Number(day.slice(5, 7));
}

export function monthOf(year: number, month: number): string {
  return `${year}-${pad2(month)}-01`;
}

export function lastDayOfMonth(month: string): string {
  return addDays(addMonths(month, 1), -1);
}

// The Monday of the week holding the month's 15th.
export function weekOfFifteenth(month: string): string {
  return mondayOf(`${month.slice(0, 7)}-15`);
}

export interface Bounds {
  min: string | null;
  max: string | null;
}

// The month moved into the bounds' months.
export function clampMonth(month: string, bounds: Bounds): string {
  if (bounds.min && month < monthStart(bounds.min)) return monthStart(bounds.min);
  if (bounds.max && month > monthStart(bounds.max)) return monthStart(bounds.max);
  return month;
}

export function clampYear(year: number, bounds: Bounds): number {
  if (bounds.min && year < yearOf(bounds.min)) return yearOf(bounds.min);
  if (bounds.max && year > yearOf(bounds.max)) return yearOf(bounds.max);
  return year;
}

// A week step: before the week holding the first day it snaps to that week, and onto a
// Monday after the last day it snaps to the last day's week.
export function stepWeek(monday: string, step: number, bounds: Bounds): string {
  const moved = addDays(monday, 7 * step);
  if (bounds.min && moved < mondayOf(bounds.min)) return mondayOf(bounds.min);
  if (bounds.max && moved > bounds.max) return mondayOf(bounds.max);
  return moved;
}

// The day cells of a month view: blanks up to the first day's weekday, then each day.
export function monthCells(month: string): (string | null)[] {
  const blanks = (dayDate(month).getUTCDay() + 6) % 7;
  const cells: (string | null)[] = Array.from({ length: blanks }, () => null);
  const last = Number(lastDayOfMonth(month).slice(8, 10));
  for (let d = 1; d <= last; d += 1) cells.push(`${month.slice(0, 7)}-${pad2(d)}`);
  return cells;
}

export function weekDays(monday: string): string[] {
  return Array.from({ length: 7 }, (_, i) => addDays(monday, i));
}

export interface CalendarAnchors {
  month: string;
  week: string;
  year: number;
}

// The days a view counts, as [start, endExclusive).
export function countedRange(view: CalendarView, anchors: CalendarAnchors): { start: string; endExclusive: string } {
  if (view === "month") return { start: anchors.month, endExclusive: addMonths(anchors.month, 1) };
  if (view === "year") return { start: `${anchors.year}-01-01`, endExclusive: `${anchors.year + 1}-01-01` };
  return { start: anchors.week, endExclusive: addDays(anchors.week, 7) };
}

// What "Export…" hands on: the shown year or week, the selected day of a month view
// (else the month), cut to the library's span; null when nothing of it is left.
export function exportRange(
  view: CalendarView,
  anchors: CalendarAnchors,
  selected: string | null,
  bounds: Bounds,
): { capturedAfter: string; capturedBefore: string } | null {
  let after: string;
  let before: string;
  if (view === "year") [after, before] = [`${anchors.year}-01-01`, `${anchors.year}-12-31`];
  else if (view === "week" || view === "agenda") [after, before] = [anchors.week, addDays(anchors.week, 6)];
  else if (selected) [after, before] = [selected, selected];
  else [after, before] = [anchors.month, lastDayOfMonth(anchors.month)];
  if (bounds.min && after < bounds.min) after = bounds.min;
  if (bounds.max && before > bounds.max) before = bounds.max;
  return after <= before ? { capturedAfter: after, capturedBefore: before } : null;
}

// The years the month-and-year picker offers.
export function pickerYears(bounds: Bounds, anchorYear: number): number[] {
  const first = bounds.min ? yearOf(bounds.min) : anchorYear - 40;
  const last = bounds.max ? yearOf(bounds.max) : anchorYear + 8;
  const years: number[] = [];
  for (let y = first; y <= last; y += 1) years.push(y);
  return years;
}

// Which of a year's twelve months lie within the bounds.
export function allowedMonths(year: number, bounds: Bounds): boolean[] {
  return Array.from({ length: 12 }, (_, i) => monthOf(year, i + 1) === clampMonth(monthOf(year, i + 1), bounds));
}

// The month to show after choosing a year: the current month when that year allows
// it, else the year's first allowed month, else January.
export function monthForYear(year: number, currentMonth: number, bounds: Bounds): number {
  const allowed = allowedMonths(year, bounds);
  if (allowed[currentMonth - 1]) return currentMonth;
  const first = allowed.indexOf(true);
  return first >= 0 ? first + 1 : 1;
}

// How strongly a day cell is tinted: 0 for an empty day, else from 0.25 to 1 by its
// share of the range's busiest day, as a percentage of accent colour.
export function cellTint(count: number, largest: number, warm: boolean): number {
  if (count <= 0 || largest <= 0) return 0;
  const strength = 0.25 + (0.75 * count) / largest;
  return Math.round(strength * (warm ? 42 : 35));
}

export function barHeight(count: number, largest: number): number {
  return Math.max(10, 8 + (64 * count) / Math.max(1, largest));
}

export function countsByDay(counts: CalendarDayCount[]): Map<string, number> {
  return new Map(counts.map((c) => [c.date.slice(0, 10), c.count]));
}

// Day counts summed per month ("YYYY-MM").
export function monthTotals(counts: CalendarDayCount[]): Map<string, number> {
  const totals = new Map<string, number>();
  for (const c of counts) totals.set(c.date.slice(0, 7), (totals.get(c.date.slice(0, 7)) ?? 0) + c.count);
  return totals;
}

// The first day of a month that has media, from that month's counts.
export function firstDayWithMedia(counts: CalendarDayCount[]): string | null {
  const days = counts.filter((c) => c.count > 0).map((c) => c.date.slice(0, 10)).sort();
  return days[0] ?? null;
}
