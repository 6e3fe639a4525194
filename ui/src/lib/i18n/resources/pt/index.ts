import type { ResourceTree } from "../../translate";
import { joined } from "../joined";
import { ptActivity } from "./activity";
import { ptCleanup } from "./cleanup";
import { ptExport } from "./export";
import { ptMain } from "./main";
import { ptMap } from "./map";
import { ptNotices } from "./notices";
import { ptSettings } from "./settings";
import { ptStatus } from "./status";
import { ptVideo } from "./video";

// The Portuguese texts, joined from their parts.
export const pt: ResourceTree = joined(ptMain, ptCleanup, ptExport, ptActivity, ptSettings, ptMap, ptStatus, ptVideo, ptNotices);

// Keys whose Portuguese text is rightly the English one: words Portuguese shares with
// English and file-name tokens that are never translated.
export const ptKeptAsInEnglish: readonly string[] = [
  "shellDialog.ok",
  "lightbox.detector", "calendar.agenda", "exportScreen.summaryTagLocal", "exportScreen.fileNamePatternPlaceholder",
  "onboarding.scanProgressCounts_one", "libraryScreen.itemsCount_one", "libraryScreen.itemsInGroup_one", "time.itemsCount_one",
  "memoryMap.clusterTooltip_one", "cleanup.itemsSuffix_one", "placesExplorer.itemsCount_one", "placesExplorer.pinTooltip_one",
];
