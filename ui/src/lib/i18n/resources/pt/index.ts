import type { ResourceTree } from "../../translate";
import { ptActivity } from "./activity";
import { ptCleanup } from "./cleanup";
import { ptExport } from "./export";
import { pt } from "./main";
import { ptSettings } from "./settings";

// The Portuguese resource in the parts the English one is written in, joined in the same
// order by the resources index (several parts fill one namespace).
export const ptParts: readonly ResourceTree[] = [pt, ptCleanup, ptExport, ptActivity, ptSettings];

// Keys whose Portuguese text is rightly the English one: words Portuguese shares with
// English and file-name tokens that are never translated.
export const ptKeptAsInEnglish: readonly string[] = [
  "lightbox.detector", "calendar.agenda", "exportScreen.summaryTagLocal", "exportScreen.fileNamePatternPlaceholder",
];
