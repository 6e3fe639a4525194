// The export's shell actions: its state lives in the shell store so it outlives the
// tab. Building asks the core for the plan page by page, so an export larger than one
// page is never cut short; applying sends the plan in pages too, each recorded as one
// operation the activity screen can undo.

import type { Feedback } from "@/components/status-line";
import {
  appliedCounts,
  criteriaHoldCondition,
  type ExportOutcome,
  kPlanPreviews,
  type PlanSources,
  sidecarCounts,
} from "@/features/export/export-plan";
import { errorText } from "@/lib/error-text";
import { t } from "@/lib/i18n/i18n";
import { core, openFolder } from "@/platform";
import { useAppStore } from "@/store/app-store";
import type { MediaFilter, SortPlanEntry } from "@/types/records";
import { currentEffectiveFilter, reloadMediaList } from "./media-list";
import { bumpLibraryVersion, patchShell, shell, useShellStore, type ShellData } from "./shell-store";
import { formatNumber } from "@/lib/i18n/locale-format";

// The most entries the core plans, or is sent to apply, in one call.
export const kPlanPage = 5000;

const ignore = () => undefined;
const err = (text: string): Feedback => ({ kind: "err", text });
// A message of the interface's own, shown in whatever language is chosen later.
const okKey = (key: string, values?: Record<string, unknown>): Feedback => ({ kind: "ok", text: t(key, values), key, values });
const errKey = (key: string, values?: Record<string, unknown>): Feedback => ({ kind: "err", text: t(key, values), key, values });

// Changing any of these makes the plan and its outcome stale.
const kPlanInputs = [
  "exportCriteria",
  "exportPattern",
  "exportAlbumFolder",
  "exportFileNamePattern",
  "exportDestination",
] as const satisfies readonly (keyof ShellData)[];

// Whoever changes them (this screen, or another handing over criteria), the plan and
// the outcome go.
useShellStore.subscribe((state, previous) => {
  if (kPlanInputs.some((key) => state[key] !== previous[key]) && (state.exportPlan.length > 0 || state.exportOutcome)) {
    patchShell({ exportPlan: [], exportPlanSources: null, exportOutcome: null });
  }
});

export type ExportPatch = Partial<
  Pick<
    ShellData,
    | "exportCriteria"
    | "exportPattern"
    | "exportAlbumFolder"
    | "exportFileNamePattern"
    | "exportDestination"
    | "collisionStrategy"
    | "exportAlsoXmp"
    | "exportFeedback"
    | "exportOutcome"
    | "exportPlan"
  >
>;

export function patchExport(patch: ExportPatch): void {
  patchShell(patch);
}

// Criteria handed over from another screen (or chosen here): a new start for the plan.
export function setExportCriteria(criteria: MediaFilter): void {
  patchShell({ exportCriteria: criteria, exportPlan: [], exportPlanSources: null, exportOutcome: null });
}

// The folder as the picker gives it: on Linux a blank or a backslash is part of a
// folder's name, so tidying it would name another folder.
export async function pickExportDestination(): Promise<void> {
  const path = await core.pickFolder().catch(() => null);
  if (path) patchShell({ exportDestination: path });
}

async function planPages(criteria: MediaFilter): Promise<SortPlanEntry[]> {
  const s = shell();
  const plan: SortPlanEntry[] = [];
  for (let offset = 0; ; offset += kPlanPage) {
    const page = await core.buildSortPlan({
      pattern: s.exportPattern.trim(),
      // As picked or typed: a blank at either end may belong to the folder's name.
      destRoot: s.exportDestination,
      offset,
      limit: kPlanPage,
      filter: criteria,
      fileNamePattern: s.exportFileNamePattern,
      albumFolder: s.exportAlbumFolder,
    });
    plan.push(...page);
    if (page.length < kPlanPage) return plan;
  }
}

// How many of the plan's first sources are asked for, to find the first few with a
// thumbnail.
const kPreviewCandidates = 24;

// What the catalogue says of the sources of a plan built from these criteria: the plan
// holds one entry per matching item, in the list's newest-first order. Null when the
// catalogue cannot say.
async function planSources(criteria: MediaFilter): Promise<PlanSources | null> {
  try {
    const [totals, first] = await Promise.all([
      core.getMediaTotals(criteria),
      core.getMediaFiltered({ offset: 0, limit: kPreviewCandidates, sortBy: "captured_at", ascending: false, filter: criteria }),
    ]);
    return { totals, previews: first.filter((item) => item.thumbnailPath).slice(0, kPlanPreviews) };
  } catch {
    return null;
  }
}

// Builds the preview plan for the given criteria.
export async function buildExportPlan(criteria: MediaFilter): Promise<void> {
  patchShell({ exportFeedback: null });
  const s = shell();
  if (s.exportDestination.trim() === "") {
    patchShell({ exportFeedback: errKey("sortFeedback.destRequired") });
    return;
  }
  if (s.exportPattern.trim() === "") {
    patchShell({ exportFeedback: errKey("sortFeedback.patternEmpty") });
    return;
  }
  patchShell({ loading: true });
  try {
    const plan = await planPages(criteria);
    const sources = plan.length > 0 ? await planSources(criteria) : null;
    let feedback: Feedback;
    if (plan.length > 0) feedback = okKey("sortFeedback.previewReady", { count: formatNumber(plan.length) });
    else if (criteriaHoldCondition(criteria)) feedback = errKey("sortFeedback.previewEmptyFiltered");
    else feedback = errKey("sortFeedback.previewEmpty");
    patchShell({ exportPlan: plan, exportPlanSources: sources, exportOutcome: null, exportFeedback: feedback });
  } catch (error) {
    patchShell({ exportPlan: [], exportPlanSources: null, exportFeedback: err(errorText(error)) });
  } finally {
    patchShell({ loading: false });
  }
}

// A dry run (nothing written) or the export itself, of the plan built last. The core
// writes the sidecars asked for with the copies, as part of the same operation.
export async function applyExportPlan(dryRun: boolean): Promise<void> {
  const s = shell();
  const sidecars = !dryRun && s.exportAlsoXmp;
  const plan = s.exportPlan;
  if (plan.length === 0) {
    patchShell({ exportFeedback: errKey("sortFeedback.buildFirst") });
    return;
  }
  patchShell({ loading: true, exportFeedback: null });
  let count = 0;
  let copied = 0;
  let movedAside = 0;
  let parts = 0;
  const xmp = { written: 0, skipped: 0 };
  try {
    for (let at = 0; at < plan.length; at += kPlanPage) {
      const page = plan.slice(at, at + kPlanPage);
      const answer = await core.applySortPlan(page, dryRun, s.collisionStrategy, sidecars);
      const counts = appliedCounts(answer, page.length);
      count += counts.operations;
      copied += counts.copied;
      movedAside += counts.movedAside;
      const pageXmp = sidecarCounts(answer, page);
      xmp.written += pageXmp.written;
      xmp.skipped += pageXmp.skipped;
      parts += 1;
    }
    const feedback = dryRun
      ? okKey("sortFeedback.dryDone", { count: formatNumber(count) })
      : parts > 1
        ? okKey("sortFeedback.appliedParts", { count: formatNumber(count), parts })
        : okKey("sortFeedback.applied", { count: formatNumber(count) });
    const outcome: ExportOutcome = {
      copied,
      skipped: Math.max(0, plan.length - copied),
      movedAside,
      dryRun,
      destination: s.exportDestination,
    };
    if (sidecars) {
      outcome.xmpWritten = xmp.written;
      outcome.xmpSkipped = xmp.skipped;
    }
    patchShell({ exportFeedback: feedback, exportOutcome: outcome });
  } catch (error) {
    const text = errorText(error);
    patchShell({ exportFeedback: parts > 0 && !dryRun ? errKey("sortFeedback.partlyApplied", { count: formatNumber(count), error: text }) : err(text) });
  } finally {
    if (!dryRun && parts > 0) await refreshAfterFileWork();
    patchShell({ loading: false });
  }
}

// The recorded operations (none when they cannot be listed).
export async function reloadManifests(): Promise<void> {
  patchShell({ manifests: await core.listOperationManifests(12).catch(() => []) });
}

// After files were copied or moved: the media list and the recorded operations.
export async function refreshAfterFileWork(): Promise<void> {
  bumpLibraryVersion();
  await reloadMediaList().catch(ignore);
  await reloadManifests();
}

// Opens the folder the last export wrote to. The core opens only a folder that
// exists; when it is gone the feedback says so.
export async function openExportFolder(): Promise<void> {
  const destination = shell().exportOutcome?.destination ?? "";
  if (destination === "") return;
  try {
    await openFolder(destination);
  } catch (error) {
    patchShell({ exportFeedback: err(errorText(error)) });
  }
}

export function dismissExportOutcome(): void {
  patchShell({ exportOutcome: null });
}

// A fresh export: no criteria, destination or album, original names, folders by year
// and month.
export function newExport(): void {
  patchShell({
    exportCriteria: {},
    exportDestination: "",
    exportAlbumFolder: "",
    exportFileNamePattern: "",
    exportPattern: "{year}/{year}-{month}",
    exportPlan: [],
    exportPlanSources: null,
    exportOutcome: null,
    exportFeedback: null,
  });
}

// The export screen with these criteria and the note that they were filled in, as the
// settings screen's export of a person leads there.
export function exportForPerson(personId: number, name: string): void {
  setExportCriteria({ personId });
  patchShell({ exportFeedback: okKey("sortFeedback.exportCriteriaPrefilled", { name }) });
  useAppStore.getState().setTab("export");
}

// The export screen with the current filter as its criteria and the selected items
// brought into view; nothing happens without a selection.
export function exportSelection(): void {
  const app = useAppStore.getState();
  if (app.librarySelectedIds.length === 0) return;
  const criteria = { ...currentEffectiveFilter() };
  delete criteria.idIn;
  patchShell({ exportCriteria: criteria, exportSelectionFocus: shell().exportSelectionFocus + 1 });
  app.setTab("export");
}
