import type { LanguageCode } from "../languages";
import type { Resources } from "../translate";
import { ar } from "./ar";
import { de, deKeptAsInEnglish } from "./de";
import { en } from "./en";
import { enActivity } from "./en-activity";
import { enCleanup } from "./en-cleanup";
import { enExport } from "./en-export";
import { enMap } from "./en-map";
import { enNotices } from "./en-notices";
import { enSettings } from "./en-settings";
import { enStatus } from "./en-status";
import { enVideo } from "./en-video";
import { es, esKeptAsInEnglish } from "./es";
import { fr, frKeptAsInEnglish } from "./fr";
import { it, itKeptAsInEnglish } from "./it";
import { ja } from "./ja";
import { joined } from "./joined";
import { ko } from "./ko";
import { nl, nlKeptAsInEnglish } from "./nl";
import { pl, plKeptAsInEnglish } from "./pl";
import { pt, ptKeptAsInEnglish } from "./pt";
import { ru } from "./ru";
import { sv, svKeptAsInEnglish } from "./sv";
import { tr } from "./tr";
import { zhHans } from "./zh-hans";

// The compiled-in resources, one tree per language, in the order of the language list.
export const resources: Resources = {
  en: joined(en, enCleanup, enExport, enActivity, enSettings, enMap, enStatus, enVideo, enNotices),
  fr,
  de,
  es,
  it,
  pt,
  nl,
  pl,
  ru,
  ja,
  ko,
  "zh-Hans": zhHans,
  tr,
  sv,
  ar,
};

// Per language, the keys whose text is rightly the same as the English one (a word the
// language shares with English, such as "Album" or "Export" in German, or a pattern of
// file-name tokens); every other text differs from the English one.
export const keptAsInEnglish: Partial<Record<LanguageCode, readonly string[]>> = {
  fr: frKeptAsInEnglish,
  de: deKeptAsInEnglish,
  es: esKeptAsInEnglish,
  it: itKeptAsInEnglish,
  pt: ptKeptAsInEnglish,
  nl: nlKeptAsInEnglish,
  pl: plKeptAsInEnglish,
  ru: ["exportScreen.fileNamePatternPlaceholder"],
  ja: ["exportScreen.fileNamePatternPlaceholder"],
  ko: ["exportScreen.fileNamePatternPlaceholder"],
  "zh-Hans": ["exportScreen.fileNamePatternPlaceholder"],
  tr: [
    "exportScreen.fileNamePatternPlaceholder", "details.mediaVideo", "time.moShortMar", "time.moShortMay",
    "memoriesScreen.videosCount_one", "exportScreen.videosCount_one", "cleanup.videosSuffix_one",
  ],
  sv: svKeptAsInEnglish,
  ar: ["exportScreen.fileNamePatternPlaceholder", "settings.dateIso"],
};
