import type { ResourceTree } from "../../translate";
import { joined } from "../joined";
import { itActivity } from "./activity";
import { itCleanup } from "./cleanup";
import { itExport } from "./export";
import { itMain } from "./main";
import { itMap } from "./map";
import { itNotices } from "./notices";
import { itSettings } from "./settings";
import { itStatus } from "./status";
import { itVideo } from "./video";

// The Italian texts, joined from their parts.
export const it: ResourceTree = joined(itMain, itCleanup, itExport, itActivity, itSettings, itMap, itStatus, itVideo, itNotices);

// Keys whose Italian text is rightly the English one: words Italian uses as its own,
// names, and file-name tokens that are never translated.
export const itKeptAsInEnglish: readonly string[] = [
  "settings.quickLibraryFiles_one",
  "shellDialog.no",
  "shellDialog.ok",
  "home.sidebarNavHome", "captureKind.screenshot", "details.mediaVideo", "calendar.agenda", "calendarWeekdays.sa",
  "exportScreen.folderStylePersonHint", "exportScreen.fileNamePatternPlaceholder", "settings.privacyTitle",
  "memoriesScreen.videosCount_one", "exportScreen.statPresetsSubIdeas_one", "exportScreen.filesCount_one", "exportScreen.videosCount_one",
  "cleanup.videosSuffix_one",
];
