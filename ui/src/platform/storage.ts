// The two values the interface keeps in the webview's local storage.

import { host } from "./host";

const kUpdateDismissed = "sorvi.updateDismissed";
const kTelemetry = "sorvi.telemetry";

// Version text of the last update notice the user dismissed.
export const readDismissedUpdate = (): string | null => host().storageGet(kUpdateDismissed);
export const writeDismissedUpdate = (version: string): void => host().storageSet(kUpdateDismissed, version);

// The usage-statistics toggle; nothing is ever sent. Off unless stored as "1".
export const readTelemetry = (): boolean => host().storageGet(kTelemetry) === "1";
export const writeTelemetry = (on: boolean): void => host().storageSet(kTelemetry, on ? "1" : "0");
