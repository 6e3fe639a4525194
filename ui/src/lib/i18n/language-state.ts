// The interface language currently chosen: one small store that the look-up, the
// formatter of numbers and dates, and the components that re-render on a switch all
// read. Switching it is i18n.ts's business.

import { create } from "zustand";
import type { LanguageCode } from "./languages";

interface LanguageState {
  language: LanguageCode;
}

export const useLanguageStore = create<LanguageState>(() => ({ language: "en" }));

export function currentLanguage(): LanguageCode {
  return useLanguageStore.getState().language;
}

export function useLanguage(): LanguageCode {
  return useLanguageStore((state) => state.language);
}
