import type { ResourceTree } from "../../translate";
import { joined } from "../joined";
import { esActivity } from "./activity";
import { esCleanup } from "./cleanup";
import { esExport } from "./export";
import { esMain } from "./main";
import { esMap } from "./map";
import { esNotices } from "./notices";
import { esSettings } from "./settings";
import { esStatus } from "./status";
import { esVideo } from "./video";

// The Spanish texts, joined from their parts.
export const es: ResourceTree = joined(esMain, esCleanup, esExport, esActivity, esSettings, esMap, esStatus, esVideo, esNotices);

// Keys whose Spanish text is rightly the English one: words Spanish shares with English
// and file-name tokens that are never translated.
export const esKeptAsInEnglish: readonly string[] = [
  "shellDialog.no",
  "library.utilityPersonal", "lightbox.detector", "calendar.agenda", "exportScreen.statPresetsSubIdeas",
  "exportScreen.fileNamePatternPlaceholder",
  "exportScreen.statPresetsSubIdeas_one", "exportScreen.statPresetsSubIdeas_other",
];
