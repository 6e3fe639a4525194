// The self-update of the application.

import { host } from "./host";
import type { UpdateInfo, UpdateProgress } from "@/types/records";

// The offered update, or null when none is offered or the check fails: a check that
// cannot run means no update for the interface.
export async function checkForUpdate(): Promise<UpdateInfo | null> {
  try {
    const update = await host().checkUpdate();
    return update && typeof update.version === "string" ? update : null;
  } catch {
    return null;
  }
}

// Downloads and installs the offered update; rejects with the failure's text.
export function installUpdate(onProgress: (progress: UpdateProgress) => void): Promise<void> {
  return host().installUpdate(onProgress);
}

export function relaunch(): void {
  host().restart();
}
