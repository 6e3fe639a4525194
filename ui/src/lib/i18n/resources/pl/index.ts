import type { ResourceTree } from "../../translate";
import { joined } from "../joined";
import { plActivity } from "./activity";
import { plCleanup } from "./cleanup";
import { plExport } from "./export";
import { plMain } from "./main";
import { plMap } from "./map";
import { plNotices } from "./notices";
import { plSettings } from "./settings";
import { plStatus } from "./status";
import { plVideo } from "./video";

// The Polish texts, joined from their parts.
export const pl: ResourceTree = joined(plMain, plCleanup, plExport, plActivity, plSettings, plMap, plStatus, plVideo, plNotices);

// Texts Polish writes exactly as English does: shared words and file-name tokens.
export const plKeptAsInEnglish: readonly string[] = [
  "shellDialog.ok",
  "exportScreen.fileNamePatternPlaceholder",
  "settings.regionLabel",
  "activityScreen.filterSystem",
];
