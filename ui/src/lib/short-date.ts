// The short date the interface shows wherever a day stands beside other facts: "May 3,
// 2024" in English, in each language's own order and month abbreviation; "May 3" where
// the year is plain from around it. A calendar day (a record, or a text that starts
// "YYYY-MM-DD") is shown as written, never moved through the viewer's time zone; a
// moment (a Date) by its day where the viewer is.

import { type CalendarDay, formatDay } from "@/lib/i18n/locale-format";

const kWithYear: Intl.DateTimeFormatOptions = { day: "numeric", month: "short", year: "numeric" };
const kWithoutYear: Intl.DateTimeFormatOptions = { day: "numeric", month: "short" };

export function shortDate(day: CalendarDay | string | Date, language?: string, options: { year?: boolean } = {}): string {
  const calendarDay = day instanceof Date ? { year: day.getFullYear(), month: day.getMonth() + 1, day: day.getDate() } : day;
  return formatDay(calendarDay, options.year === false ? kWithoutYear : kWithYear, language);
}
