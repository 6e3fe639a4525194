import type { LanguageCode } from "../languages";
import type { Resources } from "../translate";
import { de, deKeptAsInEnglish } from "./de";
import { en } from "./en";
import { enActivity } from "./en-activity";
import { enCleanup } from "./en-cleanup";
import { enExport } from "./en-export";
import { enSettings } from "./en-settings";
import { es, esKeptAsInEnglish } from "./es";
import { fr, frKeptAsInEnglish } from "./fr";
import { it, itKeptAsInEnglish } from "./it";
import { ja } from "./ja";
import { joined } from "./joined";
import { ko } from "./ko";
import { nl, nlKeptAsInEnglish } from "./nl";
import { pl, plKeptAsInEnglish } from "./pl";
import { pt, ptKeptAsInEnglish } from "./pt";
import { sv, svKeptAsInEnglish } from "./sv";
import { zhHans } from "./zh-hans";

// The compiled-in resources, one tree per language, in the order of the language list.
export const resources: Resources = {
  en: joined(en, enCleanup, enExport, enActivity, enSettings),
  fr,
  de,
  es,
  it,
  pt,
  nl,
  pl,
  ja,
  ko,
  "zh-Hans": zhHans,
  sv,
};

// Per language, the keys whose text is rightly the same as the English one (a word the
// language shares with English, such as "Album" or "Export" in German); every other
// text differs from the English one.
export const keptAsInEnglish: Partial<Record<LanguageCode, readonly string[]>> = {
  fr: frKeptAsInEnglish,
  de: deKeptAsInEnglish,
  es: esKeptAsInEnglish,
  it: itKeptAsInEnglish,
  pt: ptKeptAsInEnglish,
  nl: nlKeptAsInEnglish,
  pl: plKeptAsInEnglish,
  ja: ["exportScreen.fileNamePatternPlaceholder"],
  ko: ["exportScreen.fileNamePatternPlaceholder"],
  "zh-Hans": ["exportScreen.fileNamePatternPlaceholder"],
  sv: svKeptAsInEnglish,
};
