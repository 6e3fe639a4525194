// The interface's one i18n instance: the current language, the look-up bound to it,
// and the switch that also sets the document's language and writing direction.
// It starts in English before the first render; the stored setting is switched to
// once the settings arrive.

import { useCallback } from "react";
import { currentLanguage, useLanguage, useLanguageStore } from "./language-state";
import { normalizeLanguage, textDirection, type LanguageCode } from "./languages";
import { resources } from "./resources";
import { hasText, translate, type TranslateValues } from "./translate";

export { currentLanguage, useLanguage };

export type TFunction = (key: string, values?: TranslateValues) => string;

// Looks a key up in the current language (for code outside components).
export const t: TFunction = (key, values) => translate(resources, currentLanguage(), key, values);

export function keyExists(key: string): boolean {
  return hasText(resources, currentLanguage(), key);
}

// Normalises the code, makes it the interface language and sets the document's lang
// and dir attributes (right to left for Arabic).
export function switchLanguage(code: string | null | undefined): LanguageCode {
  const language = normalizeLanguage(code);
  useLanguageStore.setState({ language });
  const root = document.documentElement;
  root.setAttribute("lang", language);
  root.setAttribute("dir", textDirection(language));
  return language;
}

// The look-up for components; they re-render when the language changes.
export function useT(): TFunction {
  const language = useLanguage();
  return useCallback<TFunction>((key, values) => translate(resources, language, key, values), [language]);
}
