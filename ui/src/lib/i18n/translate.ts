// Looking a text up by key: the current language, then English, then the caller's
// defaultValue, then the key itself; then {{name}} placeholders are filled in.
//
// A key is "namespace.name" (nested objects add ".inner"). A text that depends on a
// count is written once per plural category of its language, as K_zero, K_one, K_two,
// K_few, K_many and K_other (the categories of Intl.PluralRules: English has one and
// other, Russian one, few and many, Japanese only other); looked up as K with a
// `count`, the form of the count's category is shown, else the language's K_other.

import { formatNumber } from "./locale-format";

export interface ResourceTree {
  [key: string]: string | ResourceTree;
}

export type Resources = Partial<Record<string, ResourceTree>>;

export type TranslateValues = Record<string, unknown> & { defaultValue?: string; count?: unknown };

export const kPluralCategories = ["zero", "one", "two", "few", "many", "other"] as const;
export type PluralCategory = (typeof kPluralCategories)[number];

function lookup(tree: ResourceTree | undefined, key: string): string | undefined {
  let node: string | ResourceTree | undefined = tree;
  for (const part of key.split(".")) {
    if (node === undefined || typeof node === "string") return undefined;
    node = Object.prototype.hasOwnProperty.call(node, part) ? node[part] : undefined;
  }
  return typeof node === "string" ? node : undefined;
}

// Arabic-Indic and Eastern Arabic-Indic digits, as Arabic formats numbers.
const kArabicDigits = /[\u0660-\u0669\u06f0-\u06f9]/g;
const arabicDigitValue = (digit: string) => String(digit.charCodeAt(0) & 0xf);

// The count as a number: numbers as they are; a text already formatted with the
// locale's grouping ("1,234", "1 234", "١٬٢٣٤") read by its digits, since counts are
// whole.
function countValue(count: unknown): number {
  if (typeof count === "number") return count;
  if (typeof count === "string") {
    const digits = count.replace(kArabicDigits, arabicDigitValue).replace(/[^0-9]/g, "");
    return digits === "" ? NaN : Number(digits);
  }
  return NaN;
}

const pluralRules = new Map<string, Intl.PluralRules>();

export function pluralCategory(language: string, count: number): PluralCategory {
  if (!Number.isFinite(count)) return "other";
  let rules = pluralRules.get(language);
  if (!rules) {
    rules = new Intl.PluralRules(language);
    pluralRules.set(language, rules);
  }
  return rules.select(count) as PluralCategory;
}

// Values are inserted as given, but numbers are written in the language's own way
// (1.100 in German), so a year or an id must be passed as text; the page renders texts
// as text, never as markup.
function interpolate(text: string, language: string, values: TranslateValues): string {
  return text.replace(/\{\{\s*([\w.]+)\s*\}\}/g, (placeholder, name: string) => {
    if (!Object.prototype.hasOwnProperty.call(values, name) || values[name] === undefined) return placeholder;
    const value = values[name];
    return typeof value === "number" ? formatNumber(value, language) : String(value);
  });
}

// The text of a key in one tree: the plural form for the count when the key has
// forms, else the plain text.
function textIn(tree: ResourceTree | undefined, language: string, key: string, values: TranslateValues): string | undefined {
  if (values.count !== undefined) {
    const category = pluralCategory(language, countValue(values.count));
    const form = lookup(tree, `${key}_${category}`) ?? lookup(tree, `${key}_other`);
    if (form !== undefined) return form;
  }
  return lookup(tree, key);
}

export function translate(
  resources: Resources,
  language: string,
  key: string,
  values: TranslateValues = {},
): string {
  const text = textIn(resources[language], language, key, values) ?? textIn(resources.en, "en", key, values);
  return interpolate(text ?? values.defaultValue ?? key, language, values);
}

// Whether any language defines the key, plainly or by plural forms (used where a
// missing text has its own fallback).
export function hasText(resources: Resources, language: string, key: string): boolean {
  return [resources[language], resources.en].some(
    (tree) => lookup(tree, key) !== undefined || lookup(tree, `${key}_other`) !== undefined,
  );
}
