// The values the interface keeps in the webview's local storage.

import { host } from "./host";

const kUpdateDismissed = "sorvi.updateDismissed";
const kTelemetry = "sorvi.telemetry";
const kSoftwareDrawing = "sorvi.softwareDrawing";
const kNewestCalendarMonth = "sorvi.newestCalendarMonth";

// Version text of the last update notice the user dismissed.
export const readDismissedUpdate = (): string | null => host().storageGet(kUpdateDismissed);
export const writeDismissedUpdate = (version: string): void => host().storageSet(kUpdateDismissed, version);

// The usage-statistics toggle; nothing is ever sent. Off unless stored as "1".
export const readTelemetry = (): boolean => host().storageGet(kTelemetry) === "1";
export const writeTelemetry = (on: boolean): void => host().storageSet(kTelemetry, on ? "1" : "0");

// The calendar's newest month ("2024-06") as last found, which the time screen asks for
// before its bounds answer: usually it still is.
export const readNewestCalendarMonth = (): string | null => host().storageGet(kNewestCalendarMonth);
export const writeNewestCalendarMonth = (month: string): void => host().storageSet(kNewestCalendarMonth, month);

// Whether this browser draws WebGL in software, as last found, with the browser it was
// found in: another browser (a new version, other flags) counts as not known. Null when
// not known or the storage cannot be read.
export function readSoftwareDrawing(browser: string): boolean | null {
  try {
    const stored = host().storageGet(kSoftwareDrawing);
    if (stored === `1 ${browser}`) return true;
    if (stored === `0 ${browser}`) return false;
  } catch {
    // no host yet: not known
  }
  return null;
}

export function writeSoftwareDrawing(browser: string, software: boolean): void {
  try {
    host().storageSet(kSoftwareDrawing, `${software ? "1" : "0"} ${browser}`);
  } catch {
    // no host yet: found again next time
  }
}
