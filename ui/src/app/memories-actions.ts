// The shell's actions for the memories screen.

import { errorText } from "@/lib/error-text";
import { alertText, core } from "@/platform";
import { useAppStore } from "@/store/app-store";
import type { MediaFilter } from "@/types/records";
import { setExportCriteria } from "./export-actions";
import { reloadMediaList } from "./media-list";
import { bumpLibraryVersion, patchShell } from "./shell-store";

const ignore = () => undefined;

// Labels up to 400 photos' scenes, then shows the list with its new labels.
export async function buildMoments(): Promise<void> {
  patchShell({ loading: true });
  try {
    await core.runAiHeuristicBatch(400);
    bumpLibraryVersion();
    await reloadMediaList().catch(ignore);
  } catch (error) {
    void alertText(errorText(error));
  } finally {
    patchShell({ loading: false });
  }
}

// The export screen with a memory's filter as its criteria.
export async function openExportWithFilter(filter: MediaFilter): Promise<void> {
  useAppStore.getState().setLibraryFilter(filter);
  setExportCriteria({ ...filter });
  useAppStore.getState().setTab("export");
  await reloadMediaList().catch(ignore);
}

export function consumeMemoriesSeed(): void {
  patchShell({ memoriesSeed: null });
}

export function openMemories(seed: "moments" | "places"): void {
  patchShell({ memoriesSeed: seed });
  useAppStore.getState().setTab("memories");
}
