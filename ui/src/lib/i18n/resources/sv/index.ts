import type { ResourceTree } from "../../translate";
import { joined } from "../joined";
import { svActivity } from "./activity";
import { svCleanup } from "./cleanup";
import { svExport } from "./export";
import { svMain } from "./main";
import { svMap } from "./map";
import { svNotices } from "./notices";
import { svSettings } from "./settings";
import { svStatus } from "./status";
import { svVideo } from "./video";

// The Swedish texts, joined from their parts.
export const sv: ResourceTree = joined(svMain, svCleanup, svExport, svActivity, svSettings, svMap, svStatus, svVideo, svNotices);

// Texts Swedish writes exactly as English does: shared words and abbreviations.
export const svKeptAsInEnglish: readonly string[] = [
  "shellDialog.ok",
  "details.mediaVideo",
  "trombinoscope.person",
  "calendarWeekdays.fr",
  "placeRelive.personSectionTitle",
  "exportScreen.scopePersonLabel",
  "exportScreen.fileNamePatternPlaceholder",
  "settings.regionLabel",
  "smartLabels.camping",
  "activityScreen.filterExport",
  "activityScreen.filterSystem",
  "activityScreen.legendExport",
  "activityScreen.tipsTitle",
  "memoriesScreen.videosCount_one", "exportScreen.videosCount_one", "cleanup.videosSuffix_one",
];
