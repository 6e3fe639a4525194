// How long ago a moment was, as the activity feed and screens show it.

import { shortDate } from "@/lib/short-date";

type T = (key: string, values?: Record<string, unknown>) => string;

const kMinute = 60_000;
const kHour = 60 * kMinute;
const kDay = 24 * kHour;

// "Just now", "5m ago", "3h ago", "Yesterday", "4d ago", else the date in the given
// language.
export function relativeTimeText(moment: Date, now: Date, t: T, language?: string): string {
  const elapsed = now.getTime() - moment.getTime();
  if (elapsed < 90_000) return t("relativeTime.justNow");
  if (elapsed < kHour) return t("relativeTime.minutesAgo", { count: Math.floor(elapsed / kMinute) });
  if (elapsed < kDay) return t("relativeTime.hoursAgo", { count: Math.floor(elapsed / kHour) });
  const days = Math.floor(elapsed / kDay);
  if (days === 1) return t("relativeTime.yesterday");
  if (days < 7) return t("relativeTime.daysAgo", { count: days });
  return shortDate(moment, language);
}

const localMidnight = (date: Date) => new Date(date.getFullYear(), date.getMonth(), date.getDate());

// The day group of a moment: whole calendar days between local midnights.
export function dateBucketKey(moment: Date, now: Date): string {
  const days = Math.round((localMidnight(now).getTime() - localMidnight(moment).getTime()) / kDay);
  if (days <= 0) return "dateBuckets.today";
  if (days === 1) return "dateBuckets.yesterday";
  if (days < 7) return "dateBuckets.thisWeek";
  return "dateBuckets.earlier";
}
