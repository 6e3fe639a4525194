// Finding duplicate groups and choosing their keepers; no file is touched here (the
// clean-up's file work is in cleanup-actions.ts).

import { comparisonOf } from "@/lib/comparison";
import { keepersAfterAnalysis, withManualKeeper } from "@/lib/duplicate-keepers";
import { runInIdleSteps } from "@/lib/idle-steps";
import { core } from "@/platform";
import { useAppStore, type AppState } from "@/store/app-store";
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
  if (running && running.threshold === app().dupThreshold && running.version === shell().libraryVersion) {
    readHeldAnswer?.();
    return running.done;
  }
  return analyzeDuplicates();
}

// The screens that show the groups or figures made of them.
const showsGroups = (state: AppState) =>
  state.tab === "home" || state.tab === "cleanup" || (state.tab === "library" && state.libraryViewMode === "stacks");

// A large library's answer takes tens of milliseconds of the main thread to read, and
// arrives at start while the user may already be opening another screen: it is read
// at once on a screen that shows it, else when such a screen shows, a view asks for the
// groups, or the page is next idle (within kHeldAnswerMs however busy it stays).
const kHeldAnswerMs = 2000;
let readHeldAnswer: (() => void) | null = null;

function whenGroupsWanted(): Promise<void> {
  if (showsGroups(app())) return Promise.resolve();
  return new Promise((read) => {
    let released = false;
    const release = () => {
      if (released) return;
      released = true;
      stopWatching();
      cancelIdle();
      if (readHeldAnswer === release) readHeldAnswer = null;
      read();
    };
    const stopWatching = useAppStore.subscribe((state) => {
      if (showsGroups(state)) release();
    });
    const cancelIdle = runInIdleSteps([release], kHeldAnswerMs);
    readHeldAnswer = release;
  });
}

async function analyze(threshold: number, version: number): Promise<void> {
  patchShell({ loading: true, dupFeedback: null, dupAnalyzeProgress: { phase: "loading", current: 0, total: 1 } });
  try {
    const groups = await core.getDuplicateGroups(threshold, whenGroupsWanted);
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
