import type { LanguageCode } from "../languages";
import type { ResourceTree, Resources } from "../translate";
import { en } from "./en";
import { enActivity } from "./en-activity";
import { enCleanup } from "./en-cleanup";
import { enExport } from "./en-export";
import { enSettings } from "./en-settings";

// Joins resource trees written in parts (one file per group of screens); a namespace
// that several parts fill holds all their keys.
function joined(...trees: ResourceTree[]): ResourceTree {
  const out: ResourceTree = {};
  for (const tree of trees) {
    for (const [key, value] of Object.entries(tree)) {
      const held = out[key];
      out[key] = typeof value !== "string" && held !== undefined && typeof held !== "string" ? joined(held, value) : value;
    }
  }
  return out;
}

// The compiled-in resources, one tree per language.
export const resources: Resources = {
  en: joined(en, enCleanup, enExport, enActivity, enSettings),
};

// Per language, the keys whose text is rightly the same as the English one (a word the
// language shares with English, such as "Album" or "Export" in German); every other
// text differs from the English one.
export const keptAsInEnglish: Partial<Record<LanguageCode, readonly string[]>> = {};
