// The text of a failure, as the interface shows it. The core rejects with its English
// error text; a failure it names by a code (a refused job) is shown in the chosen
// language, by its code, never by matching English words. Anything else thrown is
// turned into a text.

import { CoreFailure } from "@/platform/core-failure";
import { currentLanguage, keyExists, t } from "@/lib/i18n/i18n";
import { textDirection } from "@/lib/i18n/languages";
import { leftToRight, readablePath } from "@/lib/paths";

// The code the core gave the failure, or null.
export function failureCode(error: unknown): string | null {
  return error instanceof CoreFailure ? error.code : null;
}

export function errorText(error: unknown): string {
  const code = failureCode(error);
  if (code !== null && keyExists(`coreStatus.${code}`)) return t(`coreStatus.${code}`);
  return coreText(error instanceof Error ? error.message : String(error));
}

// The core's text is English and names files by their paths. In a right-to-left
// interface it is set left to right, so that it reads as written after the translated
// words before it instead of having its paths and stops reordered.
function coreText(text: string): string {
  const shown = readablePath(text);
  return textDirection(currentLanguage()) === "rtl" ? leftToRight(shown) : shown;
}
