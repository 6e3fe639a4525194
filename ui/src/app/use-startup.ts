// The shell's start-up loads, run once after the first render, side by side. The
// first media list load is the reload effect's first run (use-shell-effects).

import { useEffect } from "react";
import { askMapPlacesOnTab } from "@/features/map/hooks/places-ahead";
import { askMemoriesOnTab } from "@/features/memories/hooks/timeline-ahead";
import { mapPreloadSteps } from "@/features/map/preload";
import { runInIdleSteps } from "@/lib/idle-steps";
import { switchLanguage } from "@/lib/i18n/i18n";
import { core, readTelemetry } from "@/platform";
import { useAppStore } from "@/store/app-store";
import { currentEffectiveFilter, libraryCount } from "./media-list";
import { patchShell, shell } from "./shell-store";
import { askTabReadsOnChoice } from "./tab-reads";
import { askTimeOnTab } from "./time-ahead";

const ignore = () => undefined;

export function useStartup(): void {
  useEffect(() => {
    // Answers that arrive after the shell went away are dropped.
    let cancelled = false;
    const live = <T>(apply: (value: T) => void) => (value: T) => {
      if (!cancelled) apply(value);
    };

    patchShell({ telemetry: readTelemetry() });
    core.aiPrefetchStatus().then(live((aiStatus) => patchShell({ aiStatus }))).catch(ignore);
    core
      .getSmartLabelTaxonomy()
      .catch(() => [])
      .then(live((smartLabelSlugs) => patchShell({ smartLabelSlugs })));
    libraryCount()
      .catch(() => 0)
      .then(live((mediaTotal) => patchShell({ mediaTotal })));
    core
      .listOperationManifests(12)
      .catch(() => [])
      .then(live((manifests) => patchShell({ manifests })));

    // Settings first: without them neither the agreement, the onboarding nor the
    // settings screen shows, and a failure ends the chain here.
    void (async () => {
      const settings = await core.getSettings();
      if (cancelled) return;
      const app = useAppStore.getState();
      app.setSettings(settings);
      switchLanguage(settings.language);
      app.setOnboardingOpen(!settings.onboardingDone);
      const roots = await core.listLibraryFolders();
      if (!cancelled) app.setRoots(roots);
      // The recipe cards are read when the export screen first shows (use-shell-effects).
    })().catch(ignore);

    // Static files only: no read of the catalogue competes with the screens' own.
    const cancelPreload = runInIdleSteps(mapPreloadSteps(), 2000);
    const stopTabReads = askTabReadsOnChoice();
    const stopAskingAhead = askMapPlacesOnTab();
    const stopAskingMemories = askMemoriesOnTab(() => (shell().memoriesSeed === null ? currentEffectiveFilter() : null));
    const stopAskingTime = askTimeOnTab();

    return () => {
      cancelled = true;
      cancelPreload();
      stopTabReads();
      stopAskingAhead();
      stopAskingMemories();
      stopAskingTime();
    };
  }, []);
}
