// The text of a failure, as the interface shows it. The core rejects with its English
// error text; a failure it names by a code (a refused job) is shown in the chosen
// language, by its code, never by matching English words. Anything else thrown is
// turned into a text.

import { CoreFailure } from "@/platform/core-failure";
import { keyExists, t } from "@/lib/i18n/i18n";

// The code the core gave the failure, or null.
export function failureCode(error: unknown): string | null {
  return error instanceof CoreFailure ? error.code : null;
}

export function errorText(error: unknown): string {
  if (typeof error === "string") return error;
  const code = failureCode(error);
  if (code !== null && keyExists(`coreStatus.${code}`)) return t(`coreStatus.${code}`);
  if (error instanceof Error) return error.message;
  return String(error);
}
