// The time screen's period: what the left column lists (a day, a month or a year),
// its title and the dates it spans.

import type { TimeBrowseScope } from "@/store/app-store";
import { lastDayOfMonth } from "./calendar-math";
import { formatDay } from "@/lib/i18n/locale-format";

export interface BrowsePeriod {
  scope: TimeBrowseScope;
  monthKey?: string | null;
  year?: number | null;
}

export interface PeriodState {
  scope: TimeBrowseScope;
  monthKey: string | null;
  year: number | null;
  selectedDate: string | null;
}

// The first and last day of the listed period, or null when none is set.
export function periodDays(period: PeriodState): { first: string; last: string } | null {
  if (period.scope === "month" && period.monthKey && /^\d{4}-\d{2}$/.test(period.monthKey)) {
    const first = `${period.monthKey}-01`;
    return { first, last: lastDayOfMonth(first) };
  }
  if (period.scope === "year" && period.year !== null) return { first: `${period.year}-01-01`, last: `${period.year}-12-31` };
  if (period.scope === "day" && period.selectedDate) return { first: period.selectedDate, last: period.selectedDate };
  return null;
}

// The period's heading: the year, the month and year, or the long date (in the
// interface language); null when no period is set.
export function periodTitle(period: PeriodState, language: string): string | null {
  const days = periodDays(period);
  if (!days) return null;
  if (period.scope === "year") return String(period.year);
  if (period.scope === "month") return formatDay(days.first, { month: "long", year: "numeric" }, language);
  return formatDay(days.first, { weekday: "long", month: "long", day: "numeric", year: "numeric" }, language);
}
