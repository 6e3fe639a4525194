import type { ResourceTree } from "../../translate";
import { itActivity } from "./activity";
import { itCleanup } from "./cleanup";
import { itExport } from "./export";
import { it } from "./main";
import { itSettings } from "./settings";

// The Italian resource in the parts the English one is written in, joined in the same
// order by the resources index (several parts fill one namespace).
export const itParts: readonly ResourceTree[] = [it, itCleanup, itExport, itActivity, itSettings];

// Keys whose Italian text is rightly the English one: words Italian uses as its own,
// names, and file-name tokens that are never translated.
export const itKeptAsInEnglish: readonly string[] = [
  "home.sidebarNavHome", "captureKind.screenshot", "details.mediaVideo", "calendar.agenda", "calendarWeekdays.sa",
  "exportScreen.folderStylePersonHint", "exportScreen.fileNamePatternPlaceholder", "settings.privacyTitle",
];
