import { ExportScreen } from "@/features/export/components/export-screen";
import type { ExportActions, ExportContext, ExportFields, ExportState } from "@/features/export/export-state";
import { useAppStore } from "@/store/app-store";
import {
  applyExportPlan,
  buildExportPlan,
  dismissExportOutcome,
  newExport,
  openExportFolder,
  patchExport,
  pickExportDestination,
  type ExportPatch,
} from "./export-actions";
import { useShellStore } from "./shell-store";

const kNoCriteria = {};

function toPatch(fields: ExportFields): ExportPatch {
  const patch: ExportPatch = {};
  if (fields.criteria !== undefined) patch.exportCriteria = fields.criteria;
  if (fields.pattern !== undefined) patch.exportPattern = fields.pattern;
  if (fields.albumFolder !== undefined) patch.exportAlbumFolder = fields.albumFolder;
  if (fields.fileNamePattern !== undefined) patch.exportFileNamePattern = fields.fileNamePattern;
  if (fields.destination !== undefined) patch.exportDestination = fields.destination;
  if (fields.collision !== undefined) patch.collisionStrategy = fields.collision;
  if (fields.alsoXmp !== undefined) patch.exportAlsoXmp = fields.alsoXmp;
  if (fields.feedback !== undefined) patch.exportFeedback = fields.feedback;
  return patch;
}

const kActions: ExportActions = {
  change: (fields) => patchExport(toPatch(fields)),
  pickDestination: () => void pickExportDestination(),
  build: (criteria) => void buildExportPlan(criteria),
  apply: (dryRun) => void applyExportPlan(dryRun),
  openFolder: () => void openExportFolder(),
  dismissOutcome: dismissExportOutcome,
  newExport,
};

function useExportState(): ExportState {
  return {
    criteria: useShellStore((s) => s.exportCriteria) ?? kNoCriteria,
    pattern: useShellStore((s) => s.exportPattern),
    albumFolder: useShellStore((s) => s.exportAlbumFolder),
    fileNamePattern: useShellStore((s) => s.exportFileNamePattern),
    destination: useShellStore((s) => s.exportDestination),
    collision: useShellStore((s) => s.collisionStrategy),
    plan: useShellStore((s) => s.exportPlan),
    sources: useShellStore((s) => s.exportPlanSources),
    feedback: useShellStore((s) => s.exportFeedback),
    outcome: useShellStore((s) => s.exportOutcome),
    alsoXmp: useShellStore((s) => s.exportAlsoXmp),
    dateRangeFocus: useShellStore((s) => s.exportDateRangeFocus),
    selectionFocus: useShellStore((s) => s.exportSelectionFocus),
    busy: useShellStore((s) => s.loading),
  };
}

function useExportContext(): ExportContext {
  return {
    people: useShellStore((s) => s.people),
    smartLabelSlugs: useShellStore((s) => s.smartLabelSlugs),
    recipes: useShellStore((s) => s.recipeCards),
    roots: useAppStore((s) => s.roots),
    manifests: useShellStore((s) => s.manifests),
    selected: useAppStore((s) => s.selected),
    libraryFilter: useAppStore((s) => s.libraryFilter),
    selectedIds: useAppStore((s) => s.librarySelectedIds),
  };
}

export function ExportHost() {
  return <ExportScreen state={useExportState()} context={useExportContext()} actions={kActions} />;
}
