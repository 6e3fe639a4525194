// Finding duplicate groups and choosing their keepers; no file is touched here (the
// clean-up's file work is in cleanup-actions.ts).

import { comparisonOf } from "@/lib/comparison";
import { keepersAfterAnalysis, withManualKeeper } from "@/lib/duplicate-keepers";
import { runInIdleSteps } from "@/lib/idle-steps";
import { core } from "@/platform";
import { useAppStore, type AppState } from "@/store/app-store";
import type { DuplicateGroup, DuplicateOutline, MediaItem } from "@/types/records";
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
// threshold and library is waited for instead of sending a second one (a large
// library's answer takes long to send and to read).
export function loadDuplicateGroups(): Promise<void> {
  if (running && running.threshold === app().dupThreshold && running.version === shell().libraryVersion) {
    heldGroups.read?.();
    return running.done;
  }
  return analyzeDuplicates();
}

// The screens that show the groups or figures made of them.
const showsGroups = (state: AppState) =>
  state.tab === "home" || state.tab === "cleanup" || (state.tab === "library" && state.libraryViewMode === "stacks");

// A large library's answer (the whole groups, and at 100,000 items already the outline's
// megabyte and more) takes tens of milliseconds of the main thread to read, and arrives
// at start while the user may already be opening another screen: it is read at once on
// a screen that shows it, else when such a screen shows, a view asks for it, or the page
// is next idle (within kHeldAnswerMs however busy it stays).
const kHeldAnswerMs = 2000;

// The release of an answer held for the groups, and one held for the outline: each
// answer on its way is released by its own asker.
interface HeldAnswer {
  read: (() => void) | null;
}
const heldGroups: HeldAnswer = { read: null };
const heldOutline: HeldAnswer = { read: null };

function whenGroupsWanted(held: HeldAnswer): Promise<void> {
  if (showsGroups(app())) return Promise.resolve();
  return new Promise((read) => {
    let released = false;
    const release = () => {
      if (released) return;
      released = true;
      stopWatching();
      cancelIdle();
      if (held.read === release) held.read = null;
      read();
    };
    const stopWatching = useAppStore.subscribe((state) => {
      if (showsGroups(state)) release();
    });
    const cancelIdle = runInIdleSteps([release], kHeldAnswerMs);
    held.read = release;
  });
}

async function analyze(threshold: number, version: number): Promise<void> {
  patchShell({ loading: true, dupFeedback: null, dupAnalyzeProgress: { phase: "loading", current: 0, total: 1 } });
  try {
    const groups = await core.getDuplicateGroups(threshold, () => whenGroupsWanted(heldGroups));
    app().setDuplicates(groups);
    // The figures and the stacks follow the groups the clean-up shows.
    app().setDuplicateOutline(groups.map(outlineOf));
    // Keepers the user chose stay chosen; every other group starts on its suggestion.
    patchShell({
      duplicateKeepers: keepersAfterAnalysis(groups, shell().manualKeeperIds),
      dupesAnalyzed: true,
      dupesVersion: version,
      outlineAnalyzed: true,
      outlineVersion: version,
    });
  } catch {
    // The previous groups stay; the screen shows no message for a failed analysis. It
    // is not tried again for the same library by itself.
    if (shell().dupesVersion !== null) patchShell({ dupesVersion: version });
  } finally {
    patchShell({ loading: false, dupAnalyzeProgress: null });
  }
}

const outlineOf = (group: DuplicateGroup): DuplicateOutline => ({
  ...group,
  items: group.items.map((item) => ({ id: item.id, fileSize: item.fileSize ?? null, isProtected: item.isProtected ?? false })),
});

// The outline on its way, with what it was asked for.
let outlining: { threshold: number; version: number; done: Promise<void> } | null = null;

// The groups' outline: each member's id, bytes and favourite mark, what the home
// screen's figures and the library's stacks read. It is a small part of the whole
// groups' answer, so it is what the page asks for at start: the whole groups take long
// to send and to read, hold one of the browser's few connections to the core meanwhile,
// and only the clean-up screen shows them. One ask at a time for the same threshold and
// library; its answer is read as the whole groups' is (whenGroupsWanted), and a view
// asking for it while it is held reads it at once.
export function outlineDuplicates(): Promise<void> {
  const threshold = app().dupThreshold;
  const version = shell().libraryVersion;
  if (outlining && outlining.threshold === threshold && outlining.version === version) {
    heldOutline.read?.();
    return outlining.done;
  }
  const done = outline(threshold, version).finally(() => {
    if (outlining?.done === done) outlining = null;
  });
  outlining = { threshold, version, done };
  return done;
}

async function outline(threshold: number, version: number): Promise<void> {
  patchShell({ outlineLoading: true });
  try {
    const groups = await core.getDuplicateOutline(threshold, () => whenGroupsWanted(heldOutline));
    app().setDuplicateOutline(groups);
    // The ids are those of the whole groups of the same library: a keeper chosen on the
    // clean-up screen stays chosen, and the whole groups read later keep these keepers.
    patchShell({ duplicateKeepers: keepersAfterAnalysis(groups, shell().manualKeeperIds), outlineAnalyzed: true, outlineVersion: version });
  } catch {
    // As for the whole groups: no message, and not tried again for the same library.
    if (shell().outlineVersion !== null) patchShell({ outlineVersion: version });
  } finally {
    patchShell({ outlineLoading: false });
  }
}

// The whole items of a group's members, read when the group is opened, in the group's
// order; a member gone from the library since is left out.
export async function loadGroupItems(ids: number[]): Promise<MediaItem[]> {
  if (ids.length === 0) return [];
  const found = await core.getMediaFiltered({ offset: 0, limit: ids.length, sortBy: "date", ascending: true, filter: { idIn: ids } });
  const byId = new Map(found.map((item) => [item.id, item]));
  return ids.flatMap((id) => byId.get(id) ?? []);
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
