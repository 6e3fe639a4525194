// The interface languages, in the order every language list shows them.

export const kLanguageCodes = [
  "en", "fr", "de", "es", "it", "pt", "nl", "pl", "ru", "ja", "ko", "zh-Hans", "tr", "sv", "ar",
] as const;

export type LanguageCode = (typeof kLanguageCodes)[number];

// A stored language code as the interface uses it: trimmed, and English for anything
// that is not one of the languages above (a missing code included).
export function normalizeLanguage(code: string | null | undefined): LanguageCode {
  const trimmed = (code ?? "").trim();
  return (kLanguageCodes as readonly string[]).includes(trimmed) ? (trimmed as LanguageCode) : "en";
}

export function textDirection(code: LanguageCode): "rtl" | "ltr" {
  return code === "ar" ? "rtl" : "ltr";
}
