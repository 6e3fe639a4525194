import type { ResourceTree } from "../../translate";
import { esActivity } from "./activity";
import { esCleanup } from "./cleanup";
import { esExport } from "./export";
import { es } from "./main";
import { esSettings } from "./settings";

// The Spanish resource in the parts the English one is written in, joined in the same
// order by the resources index (several parts fill one namespace).
export const esParts: readonly ResourceTree[] = [es, esCleanup, esExport, esActivity, esSettings];

// Keys whose Spanish text is rightly the English one: words Spanish shares with English
// and file-name tokens that are never translated.
export const esKeptAsInEnglish: readonly string[] = [
  "library.utilityPersonal", "lightbox.detector", "calendar.agenda", "exportScreen.statPresetsSubIdeas",
  "exportScreen.fileNamePatternPlaceholder",
];
