import type { ResourceTree } from "../../translate";
import { joined } from "../joined";
import { nlActivity } from "./activity";
import { nlCleanup } from "./cleanup";
import { nlExport } from "./export";
import { nlMain } from "./main";
import { nlMap } from "./map";
import { nlNotices } from "./notices";
import { nlSettings } from "./settings";
import { nlStatus } from "./status";
import { nlVideo } from "./video";

// The Dutch texts, joined from their parts.
export const nl: ResourceTree = joined(nlMain, nlCleanup, nlExport, nlActivity, nlSettings, nlMap, nlStatus, nlVideo, nlNotices);

// Texts Dutch writes exactly as English does: shared words.
export const nlKeptAsInEnglish: readonly string[] = [
  "memoriesScreen.eventScore",
  "shellDialog.ok",
  "home.momentFallback",
  "libraryScreen.sortCamera",
  "smartFilters.type",
  "details.momentField",
  "details.typeField",
  "details.mediaVideo",
  "details.tagsSection",
  "lightbox.detector",
  "calendar.week",
  "calendar.agenda",
  "placeRelive.signalCamera",
  "memoriesScreen.detailType",
  "exportScreen.scopeMomentLabel",
  "exportScreen.fileNamePatternPlaceholder",
  "settings.updateLater",
  "settings.privacyTitle",
  "smartLabels.concert",
  "activityScreen.tipsTitle",
  "placeRelive.momentsChip_one", "placeRelive.momentsChipFiltered_one", "memoriesScreen.videosCount_one", "exportScreen.videosCount_one",
  "cleanup.videosSuffix_one",
];
