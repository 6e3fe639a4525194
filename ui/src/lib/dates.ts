// Dates read from catalogue texts. A capture time is shown by the calendar date its
// text holds: it is never moved through the viewer's time zone, so a photo taken late
// on the 14th never reads as the 15th.

import { formatDay } from "@/lib/i18n/locale-format";

// The "YYYY-MM-DD" at the start of a text, or null.
export function leadingDate(text: string | null | undefined): { year: number; month: number; day: number } | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})/.exec(text ?? "");
  if (!match) return null;
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  if (month < 1 || month > 12 || day < 1 || day > 31) return null;
  return { year, month, day };
}

// "14 July 2023" (in the language's own order and words) for a capture time, or null.
export function capturedDateText(capturedAt: string | null | undefined, locale?: string): string | null {
  const date = leadingDate(capturedAt);
  if (!date) return null;
  return formatDay(date, { day: "numeric", month: "long", year: "numeric" }, locale);
}
