import type { LanguageCode } from "../languages";
import type { Resources } from "../translate";
import { ar } from "./ar";
import { en } from "./en";
import { enActivity } from "./en-activity";
import { enCleanup } from "./en-cleanup";
import { enExport } from "./en-export";
import { enSettings } from "./en-settings";
import { joined } from "./joined";
import { ru } from "./ru";
import { tr } from "./tr";

// The compiled-in resources, one tree per language.
export const resources: Resources = {
  en: joined(en, enCleanup, enExport, enActivity, enSettings),
  ru,
  tr,
  ar,
};

// Per language, the keys whose text is rightly the same as the English one (a word the
// language shares with English, such as "Album" or "Export" in German); every other
// text differs from the English one.
export const keptAsInEnglish: Partial<Record<LanguageCode, readonly string[]>> = {
  ru: ["exportScreen.fileNamePatternPlaceholder"],
  tr: ["exportScreen.fileNamePatternPlaceholder", "details.mediaVideo", "time.moShortMar", "time.moShortMay"],
  ar: ["exportScreen.fileNamePatternPlaceholder", "settings.dateIso"],
};
