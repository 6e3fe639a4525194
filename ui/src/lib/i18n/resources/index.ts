import type { ResourceTree, Resources } from "../translate";
import { en } from "./en";
import { enActivity } from "./en-activity";
import { enCleanup } from "./en-cleanup";
import { enExport } from "./en-export";
import { enMap } from "./en-map";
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

// The compiled-in resources. The other languages join here as their resources are
// written; until then every key shows in English.
export const resources: Resources = { en: joined(en, enCleanup, enExport, enActivity, enSettings, enMap) };
