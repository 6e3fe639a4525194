// Every language holds exactly the English keys, with the same placeholders, and no
// English text left untranslated except names and symbols every language writes alike.

import { describe, expect, it } from "vitest";
import { kLanguageCodes } from "./languages";
import { keptAsInEnglish, resources } from "./resources";
import type { ResourceTree } from "./translate";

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

const english = flatten(resources.en ?? {});
const others = kLanguageCodes.filter((code) => code !== "en" && resources[code] !== undefined);

it("are registered only under the interface's language codes", () => {
  expect(Object.keys(resources).filter((code) => !(kLanguageCodes as readonly string[]).includes(code))).toEqual([]);
});

describe.each(others)("the %s texts", (code) => {
  const texts = flatten(resources[code] ?? {});

  it("hold exactly the English keys", () => {
    expect([...texts.keys()].sort()).toEqual([...english.keys()].sort());
  });

  it("keep every placeholder of the English text", () => {
    const differing = [...english].filter(
      ([key, text]) => texts.has(key) && placeholders(texts.get(key)!).join() !== placeholders(text).join(),
    );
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
