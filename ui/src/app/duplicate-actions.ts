// Finding duplicate groups and choosing their keepers; no file is touched here (the
// clean-up's file work is in cleanup-actions.ts).

import { comparisonOf } from "@/lib/comparison";
import { keepersAfterAnalysis, withManualKeeper } from "@/lib/duplicate-keepers";
import { core } from "@/platform";
import { useAppStore } from "@/store/app-store";
import type { DuplicateGroup } from "@/types/records";
import { patchShell, shell } from "./shell-store";

const app = () => useAppStore.getState();

// The analysis on its way, with what it was asked for.
let running: { threshold: number; version: number; done: Promise<void> } | null = null;

// Runs the duplicate analysis with the current threshold.
export function analyzeDuplicates(): Promise<void> {
  const threshold = app().dupThreshold;
  const version = shell().libraryVersion;
  const done = analyze(threshold, version).finally(() => {
    if (running?.done === done) running = null;
  });
  running = { threshold, version, done };
  return done;
}

// The groups for a view that shows them: the analysis already on its way for the same
// threshold and library is waited for instead of sending a second one (at start the home
// screen has asked for them; a large library's answer takes long to send and to read).
export function loadDuplicateGroups(): Promise<void> {
  if (running && running.threshold === app().dupThreshold && running.version === shell().libraryVersion) return running.done;
  return analyzeDuplicates();
}

async function analyze(threshold: number, version: number): Promise<void> {
  patchShell({ loading: true, dupFeedback: null, dupAnalyzeProgress: { phase: "loading", current: 0, total: 1 } });
  try {
    const groups = await core.getDuplicateGroups(threshold);
    app().setDuplicates(groups);
    // Keepers the user chose stay chosen; every other group starts on its suggestion.
    patchShell({ duplicateKeepers: keepersAfterAnalysis(groups, shell().manualKeeperIds), dupesAnalyzed: true, dupesVersion: version });
  } catch {
    // The previous groups stay; the screen shows no message for a failed analysis. It
    // is not tried again for the same library by itself.
    if (shell().dupesVersion !== null) patchShell({ dupesVersion: version });
  } finally {
    patchShell({ loading: false, dupAnalyzeProgress: null });
  }
}

export function setDupThreshold(threshold: number): void {
  app().setDupThreshold(threshold);
  patchShell({ dupesAnalyzed: false });
}

// The clean-up screen, with the duplicate analysis started when nothing is loaded.
export function startCleanup(): void {
  app().setTab("cleanup");
  if (app().duplicates.length === 0 && !shell().loading) void analyzeDuplicates();
}

// The side-by-side comparison of a duplicate group, from its chosen keeper.
export function openComparator(group: DuplicateGroup): void {
  const comparison = comparisonOf(group, shell().duplicateKeepers[group.id]);
  if (comparison) patchShell({ comparator: { group, left: comparison.left, right: comparison.right } });
}

export function closeComparator(): void {
  patchShell({ comparator: null });
}

// Records the keeper chosen for a group; no file is touched. The choice is the user's,
// so later analyses keep it.
export function setDuplicateKeeper(groupId: string, keeperId: number): void {
  const group = app().duplicates.find((g) => g.id === groupId);
  patchShell({
    duplicateKeepers: { ...shell().duplicateKeepers, [groupId]: keeperId },
    manualKeeperIds: group ? withManualKeeper(shell().manualKeeperIds, group, keeperId) : shell().manualKeeperIds,
  });
}
