import type { ResourceTree } from "../../translate";
import { joined } from "../joined";
import { deActivity } from "./activity";
import { deCleanup } from "./cleanup";
import { deExport } from "./export";
import { deMain } from "./main";
import { deMap } from "./map";
import { deNotices } from "./notices";
import { deSettings } from "./settings";
import { deStatus } from "./status";
import { deVideo } from "./video";

// The German texts, joined from their parts.
export const de: ResourceTree = joined(deMain, deCleanup, deExport, deActivity, deSettings, deMap, deStatus, deVideo, deNotices);

// Texts German writes exactly as English does: shared words and abbreviations.
export const deKeptAsInEnglish: readonly string[] = [
  "shellDialog.ok",
  "common.optional",
  "home.sidebarNavExport",
  "home.momentFallback",
  "library.chipVideos",
  "libraryScreen.statVideos",
  "libraryScreen.sortNameAZ",
  "libraryScreen.sortNameZA",
  "libraryScreen.sortHighlights",
  "smartFilters.videos",
  "details.momentField",
  "details.mediaVideo",
  "people.sortName",
  "people.memoryUntitled",
  "trombinoscope.person",
  "time.moShortJan",
  "time.moShortFeb",
  "time.moShortApr",
  "time.moShortJun",
  "time.moShortJul",
  "time.moShortAug",
  "time.moShortSep",
  "time.moShortNov",
  "time.sortName",
  "calendarWeekdays.mo",
  "calendarWeekdays.fr",
  "calendarWeekdays.sa",
  "placeRelive.metricsVideos",
  "placeRelive.personSectionTitle",
  "memoriesScreen.detailVideos",
  "exportScreen.scopePersonLabel",
  "exportScreen.scopeMomentLabel",
  "exportScreen.summaryVideos",
  "exportScreen.title",
  "exportScreen.fileNamePatternPlaceholder",
  "settings.regionLabel",
  "smartLabels.camping",
  "activityScreen.filterExport",
  "activityScreen.filterSystem",
  "activityScreen.highlightsTitle",
  "activityScreen.legendExport",
];
