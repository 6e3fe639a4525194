// Names of map features in the interface language: the data sets carry one name field
// per language besides NAME, the name used for English and whenever the language's own
// field is missing.

import type { LanguageCode } from "@/lib/i18n/languages";

export const kNameFields: Record<LanguageCode, string> = {
  en: "NAME",
  fr: "NAME_FR",
  de: "NAME_DE",
  es: "NAME_ES",
  it: "NAME_IT",
  pt: "NAME_PT",
  nl: "NAME_NL",
  pl: "NAME_PL",
  ru: "NAME_RU",
  ja: "NAME_JA",
  ko: "NAME_KO",
  "zh-Hans": "NAME_ZH",
  tr: "NAME_TR",
  sv: "NAME_SV",
  ar: "NAME_AR",
};

export function nameField(language: string): string {
  return (kNameFields as Record<string, string>)[language] ?? "NAME";
}

// The first non-blank text of the language's field and NAME, trimmed; else "".
export function localizedName(props: Record<string, unknown>, language: string): string {
  for (const field of [nameField(language), "NAME"]) {
    const value = props[field];
    if (typeof value === "string" && value.trim() !== "") return value.trim();
  }
  return "";
}
