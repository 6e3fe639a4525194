// Every language holds exactly the English keys, with the same placeholders, and no
// English text left untranslated except names and symbols every language writes alike.

import { describe, expect, it } from "vitest";
import { kLanguageCodes } from "./languages";
import { keptAsInEnglish, resources } from "./resources";
import { kPluralCategories, pluralCategory, type PluralCategory, type ResourceTree } from "./translate";

function flatten(tree: ResourceTree, prefix = ""): Map<string, string> {
  const out = new Map<string, string>();
  for (const [name, value] of Object.entries(tree)) {
    const key = prefix ? `${prefix}.${name}` : name;
    if (typeof value === "string") out.set(key, value);
    else for (const [inner, text] of flatten(value, key)) out.set(inner, text);
  }
  return out;
}

function placeholders(text: string): string[] {
  return [...text.matchAll(/\{\{\s*([\w.]+)\s*\}\}/g)].map((m) => m[1]).sort();
}

// Words that stay the same in every language: the product's name, formats and units.
const kInvariantWords = new Set([
  "Sorvi", "GPS", "XMP", "EXIF", "JPEG", "JPG", "PNG", "HEIC", "RAW", "CSV", "JSON", "ISO",
  "MP", "KB", "MB", "GB", "TB", "px", "ms", "s", "f", "mm", "km", "UTC", "ONNX", "CLIP",
  "YuNet", "WebGL", "OpenStreetMap", "Nominatim", "Windows", "macOS", "Linux",
]);

// A text that is nothing but placeholders, numbers, symbols and invariant words.
function isInvariant(text: string): boolean {
  const words = text
    .replace(/\{\{\s*[\w.]+\s*\}\}/g, " ")
    .split(/[^\p{L}]+/u)
    .filter(Boolean);
  return words.every((word) => kInvariantWords.has(word));
}

const kFormPattern = new RegExp(`^(.+)_(${kPluralCategories.join("|")})$`);

// The key a plural form belongs to, or null for a plain key.
function pluralBase(key: string): { base: string; category: PluralCategory } | null {
  const match = kFormPattern.exec(key);
  return match ? { base: match[1], category: match[2] as PluralCategory } : null;
}

// The forms a language must give for each counted text: those whole counts up to a
// thousand select, and "other" for anything else.
function requiredForms(code: string): Set<PluralCategory> {
  const forms = new Set<PluralCategory>(["other"]);
  for (let n = 0; n <= 1000; n += 1) forms.add(pluralCategory(code, n));
  return forms;
}

// The keys a language must hold: the English plain keys, and for each English counted
// text the forms of that language.
function expectedKeys(code: string, englishKeys: string[]): string[] {
  const plain = englishKeys.filter((key) => pluralBase(key) === null);
  const bases = new Set(englishKeys.flatMap((key) => pluralBase(key)?.base ?? []));
  const forms = [...requiredForms(code)];
  return [...plain, ...[...bases].flatMap((base) => forms.map((form) => `${base}_${form}`))].sort();
}

const english = flatten(resources.en ?? {});
const others = kLanguageCodes.filter((code) => code !== "en" && resources[code] !== undefined);

it("are registered only under the interface's language codes", () => {
  expect(Object.keys(resources).filter((code) => !(kLanguageCodes as readonly string[]).includes(code))).toEqual([]);
});

describe.each(others)("the %s texts", (code) => {
  const texts = flatten(resources[code] ?? {});

  it("hold exactly the English keys, counted texts in their own plural forms", () => {
    const allowed = new Set(new Intl.PluralRules(code).resolvedOptions().pluralCategories);
    // A form for a rare category (French "many" for a million) may be added.
    const extra = [...texts.keys()].filter((key) => {
      const form = pluralBase(key);
      return form !== null && !requiredForms(code).has(form.category) && allowed.has(form.category) && english.has(`${form.base}_other`);
    });
    expect([...texts.keys()].filter((key) => !extra.includes(key)).sort()).toEqual(expectedKeys(code, [...english.keys()]));
  });

  it("keep every placeholder of the English text", () => {
    const differing = [...texts].filter(([key, text]) => {
      const form = pluralBase(key);
      const englishText = form ? english.get(`${form.base}_other`) : english.get(key);
      if (englishText === undefined) return false;
      const want = placeholders(englishText);
      // Zero, one and two may be spelt out instead of written as a number.
      const spelt = form !== null && ["zero", "one", "two"].includes(form.category) ? want.filter((name) => name !== "count") : null;
      const have = placeholders(text).join();
      return have !== want.join() && have !== spelt?.join();
    });
    expect(differing.map(([key]) => key)).toEqual([]);
  });

  it("leave no English text untranslated", () => {
    const kept = new Set(keptAsInEnglish[code] ?? []);
    const untranslated = [...english].filter(
      ([key, text]) =>
        texts.get(key) === text && !isInvariant(text) && !kept.has(key) && !key.startsWith("languageNames."),
    );
    expect(untranslated.map(([key, text]) => `${key}: ${text}`)).toEqual([]);
  });
});
