// Numbers, dates and the order of names in the interface language, whatever language
// the browser or the desktop is set to: a German reader must never see "1,100" for
// eleven hundred because the browser speaks English. Every text the interface builds
// from a number or a date goes through here; lint forbids the browser-locale forms
// (toLocaleString, toFixed, Intl, localeCompare) everywhere else.
//
// Each function formats in the current interface language unless it is given one.
// Arabic is written with Latin digits: engines disagree on Arabic's default digits
// (the desktop's WebKit gives Arabic-Indic ones, current Chromium Latin ones), and the
// interface must read the same in both.

import { currentLanguage } from "./language-state";

// The locale an interface language formats with.
export function localeOf(language: string): string {
  return language === "ar" ? "ar-u-nu-latn" : language;
}

const numberFormats = new Map<string, Intl.NumberFormat>();
const dateFormats = new Map<string, Intl.DateTimeFormat>();
const collators = new Map<string, Intl.Collator>();

function cached<T, O>(cache: Map<string, T>, language: string, options: O, make: (locale: string, options: O) => T): T {
  const key = `${language}|${JSON.stringify(options)}`;
  let format = cache.get(key);
  if (!format) {
    format = make(localeOf(language), options);
    cache.set(key, format);
  }
  return format;
}

const numberFormat = (language: string, options: Intl.NumberFormatOptions) =>
  cached(numberFormats, language, options, (locale, o) => new Intl.NumberFormat(locale, o));

// A count or measure with the language's grouping and decimal sign and at most three
// decimals: 1100 reads "1.100" in German, "1 100" in French.
export function formatNumber(value: number, language: string = currentLanguage()): string {
  return numberFormat(language, {}).format(value);
}

// A number with exactly `digits` decimals, halves rounded away from zero: 1.5 with two
// reads "1,50" in German.
export function formatDecimal(value: number, digits: number, language: string = currentLanguage()): string {
  return numberFormat(language, { minimumFractionDigits: digits, maximumFractionDigits: digits }).format(value);
}

// A number with at most `digits` decimals, trailing zeros dropped: 12.0 reads "12".
export function formatUpTo(value: number, digits: number, language: string = currentLanguage()): string {
  return numberFormat(language, { maximumFractionDigits: digits }).format(value);
}

// A latitude or longitude in decimal degrees with five decimals, written as map
// services and GPS tools take it in every language ("48.85661"): a decimal comma
// would run into the comma between the two.
export function formatCoordinate(degrees: number): string {
  return numberFormat("en", { minimumFractionDigits: 5, maximumFractionDigits: 5, useGrouping: false }).format(degrees);
}

const dateFormat = (language: string, options: Intl.DateTimeFormatOptions) =>
  cached(dateFormats, language, options, (locale, o) => new Intl.DateTimeFormat(locale, o));

// A moment in the viewer's own time zone, with the parts `options` asks for.
export function formatMoment(moment: Date, options: Intl.DateTimeFormatOptions, language: string = currentLanguage()): string {
  return dateFormat(language, options).format(moment);
}

// A wall-clock time ("YYYY-MM-DDTHH:MM" with optional seconds; anything after is not
// read) as its digits say, in whatever zone the viewer is: a camera's clock time is
// the time where the photo was taken, never moved to the viewer's zone. Null when the
// text does not start that way.
export function formatWallClock(text: string, options: Intl.DateTimeFormatOptions, language: string = currentLanguage()): string | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})(?::(\d{2}))?/.exec(text);
  if (!match) return null;
  const [year, month, day, hour, minute, second] = match.slice(1).map((part) => Number(part ?? "0"));
  const at = new Date(Date.UTC(year, month - 1, day, hour, minute, second));
  if (Number.isNaN(at.getTime())) return null;
  return dateFormat(language, { ...options, timeZone: "UTC", timeZoneName: undefined }).format(at);
}

export interface CalendarDay {
  year: number;
  month: number; // 1 to 12
  day: number;
}

// A calendar day with the parts `options` asks for, the same in every time zone: a
// day read from a capture time is never moved to the day before or after. `day` is a
// day record or a text that starts "YYYY-MM-DD" (or "YYYY-MM", the month's first day).
export function formatDay(day: CalendarDay | string, options: Intl.DateTimeFormatOptions, language: string = currentLanguage()): string {
  const parts = typeof day === "string" ? dayOfText(day) : day;
  const at = new Date(Date.UTC(parts.year, parts.month - 1, parts.day, 12));
  return dateFormat(language, { ...options, timeZone: "UTC" }).format(at);
}

function dayOfText(text: string): CalendarDay {
  const match = /^(\d{4})-(\d{2})(?:-(\d{2}))?/.exec(text);
  if (!match) return { year: NaN, month: NaN, day: NaN };
  return { year: Number(match[1]), month: Number(match[2]), day: Number(match[3] ?? "1") };
}

// Orders texts as the language sorts them; with "base" sensitivity, letter case and
// accents do not count.
export function compareText(a: string, b: string, sensitivity: "base" | "variant" = "variant", language: string = currentLanguage()): number {
  return textOrder(sensitivity, language)(a, b);
}

// compareText's order as one function, for sorting many texts: looked up once instead
// of at every comparison (thousands of folder names sort three to four times faster).
export function textOrder(sensitivity: "base" | "variant" = "variant", language: string = currentLanguage()): (a: string, b: string) => number {
  return cached(collators, language, sensitivity, (locale, s) => new Intl.Collator(locale, { sensitivity: s })).compare;
}
