// The self-update of the application.

import { host } from "./host";
import type { UpdateInfo, UpdateProgress } from "@/types/records";

// The offered update, or null when none is offered; rejects when the check itself
// failed, so that a check that could not run is never taken for "up to date".
export async function checkForUpdate(): Promise<UpdateInfo | null> {
  const update = await host().checkUpdate();
  return update && typeof update.version === "string" ? update : null;
}

// Downloads and installs the offered update; rejects with the failure's text.
export function installUpdate(onProgress: (progress: UpdateProgress) => void): Promise<void> {
  return host().installUpdate(onProgress);
}

export function relaunch(): void {
  host().restart();
}
