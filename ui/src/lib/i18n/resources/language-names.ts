import type { ResourceTree } from "../translate";

// Each interface language by its own name; every language shows the same list.
export const languageNames: ResourceTree = {
  en: "English",
  fr: "Français",
  de: "Deutsch",
  es: "Español",
  it: "Italiano",
  pt: "Português",
  nl: "Nederlands",
  pl: "Polski",
  ru: "Русский",
  ja: "日本語",
  ko: "한국어",
  "zh-Hans": "简体中文",
  tr: "Türkçe",
  sv: "Svenska",
  ar: "العربية",
};
