import type { ResourceTree } from "../../translate";
import { joined } from "../joined";
import { frActivity } from "./activity";
import { frCleanup } from "./cleanup";
import { frExport } from "./export";
import { frMain } from "./main";
import { frMap } from "./map";
import { frNotices } from "./notices";
import { frSettings } from "./settings";
import { frStatus } from "./status";
import { frVideo } from "./video";

// The French texts, joined from their parts.
export const fr: ResourceTree = joined(frMain, frCleanup, frExport, frActivity, frSettings, frMap, frStatus, frVideo, frNotices);

// Keys whose French text is rightly the English one: words French shares with English,
// names, and file-name tokens that are never translated.
export const frKeptAsInEnglish: readonly string[] = [
  "shellDialog.ok",
  "home.sidebarNavExport", "home.momentFallback", "home.orbitMoments",
  "library.chipPhotos", "library.chipMoments", "libraryScreen.statPhotos", "libraryScreen.statMoments",
  "smartFilters.type", "smartFilters.photos",
  "details.momentField", "details.typeField", "details.mediaPhoto",
  "people.categoryAuto", "people.detailPhotos",
  "calendar.agenda", "calendarWeekdays.sa",
  "placeRelive.momentsChip", "placeRelive.momentsChipFiltered", "placeRelive.metricsPhotos", "placeRelive.signalDate",
  "memoriesScreen.chipMoments", "memoriesScreen.sectionMoments", "memoriesScreen.detailType", "memoriesScreen.detailPhotos",
  "exportScreen.folderStylePersonHint", "exportScreen.scopeMomentLabel", "exportScreen.summaryTagLocal",
  "exportScreen.statDestinations", "exportScreen.summaryDestination", "exportScreen.title",
  "exportScreen.fileNamePatternPlaceholder",
  "settings.placesMapMode.auto", "settings.placesMapMode.globe", "settings.collection",
  "smartLabels.concert", "smartLabels.camping",
  "activityScreen.metricUndoActionOne", "activityScreen.filterExport", "activityScreen.legendExport",
  "placesExplorer.modeGlobe",
  "people.photoCount_one", "people.photoCount_other", "placeRelive.momentsChip_one", "placeRelive.momentsChip_other",
  "placeRelive.momentsChipFiltered_one", "placeRelive.momentsChipFiltered_other", "memoriesScreen.photosCount_one",
  "memoriesScreen.photosCount_other",
];
