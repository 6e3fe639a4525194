// The state the shell owns and hands to its screens as props: loaded statistics and
// lists, counters that tell screens to refresh, job summaries, overlays and the
// shell's busy flag. Same write rules as the global store: partial writes merge, and
// an equal value wakes nobody.

import { create } from "zustand";
import type { Feedback } from "@/components/status-line";
import type { ExportOutcome, PlanSources } from "@/features/export/export-plan";
import type { CollisionStrategy } from "@/lib/collision";
import type { MediaSource } from "@/lib/media-source";
import { changedPart } from "@/store/app-store";
import type {
  AiPrefetchStatus,
  CalendarBounds,
  CleanupRecipe,
  DiskUsage,
  DupAnalyzeProgress,
  DuplicateGroup,
  EnrichmentDone,
  HomeStats,
  MediaFilter,
  MediaItem,
  ModelDownloadProgress,
  OperationManifestSummary,
  PeopleFigures,
  PersonSummary,
  ScanDone,
  SortPlanEntry,
  TrombinoscopeRow,
} from "@/types/records";

// The viewer over a list held whole, or over a browsed list (a grid's source) that
// loads its items as the viewer reaches them; `index` counts over the whole list.
export type LightboxState =
  | {
      items: MediaItem[];
      index: number;
      // A viewer another dialog opened over its own list (the people capsule): simple
      // mode, its face changes reported to that dialog, and no protection, tag or item
      // changes passed back to the shell's lists.
      detached?: { onFacesUpdated: () => void };
    }
  | { source: MediaSource; index: number };

export interface ComparatorState {
  group: DuplicateGroup;
  left: MediaItem;
  right: MediaItem;
}

export interface ShellData {
  homeStats: HomeStats | null;
  // The home screen's inbox: a few of the library's newest items, unlabelled ones first.
  homeInbox: MediaItem[];
  diskUsage: DiskUsage | null;
  mediaTotal: number;
  people: PersonSummary[];
  // The face counts of the whole library, read with the people overview.
  peopleFigures: PeopleFigures | null;
  trombiRows: TrombinoscopeRow[];
  trombiLoading: boolean;
  smartLabelSlugs: string[];
  userTags: [number, string][];
  tagDraft: string;
  recipeCards: CleanupRecipe[];
  manifests: OperationManifestSummary[];
  calendarBounds: CalendarBounds | null;
  boundsVersion: number;
  mapRefreshNonce: number;
  // Counts the changes to the library the shell knows of (a scan or an enrichment
  // ended, the watcher indexed files, files were archived or brought back, an item's
  // labels or kind changed), so that screens showing figures of the whole library read
  // them again.
  libraryVersion: number;
  loading: boolean;
  duplicateKeepers: Record<string, number>;
  dupAnalyzeProgress: DupAnalyzeProgress | null;
  dupesAnalyzed: boolean;
  // The library version the loaded duplicate groups were found in (null: none found).
  dupesVersion: number | null;
  // The same for the groups' outline, asked for apart (duplicate-actions.ts).
  outlineLoading: boolean;
  outlineAnalyzed: boolean;
  outlineVersion: number | null;
  libraryFiltersActive: boolean;
  lightbox: LightboxState | null;
  comparator: ComparatorState | null;
  helpOpen: boolean;
  aiStatus: AiPrefetchStatus | null;
  downloadProgress: ModelDownloadProgress | null;
  scanSummary: ScanDone | null;
  enrichmentSummary: EnrichmentDone | null;
  // How many scans and enrichments have ended while the shell ran: a job started by
  // the shell can end before its start command answers, and its "starting" progress must then
  // not be stored (nothing would clear it).
  scanEnds: number;
  enrichmentEnds: number;
  telemetry: boolean;
  // Which view the memories screen opens on when another screen leads there.
  memoriesSeed: "moments" | "places" | null;
  // What the export screen starts from when another screen hands it a selection: the
  // criteria filter, and a counter it watches to bring the selection into view.
  exportCriteria: MediaFilter | null;
  exportSelectionFocus: number;
  // The rest of the export's state, kept while other screens are shown; changing the
  // criteria, a pattern or the destination drops the plan and the outcome.
  exportDateRangeFocus: number;
  exportPattern: string;
  exportAlbumFolder: string;
  exportFileNamePattern: string;
  exportDestination: string;
  exportPlan: SortPlanEntry[];
  // What the catalogue says of the plan's sources: their sizes and first thumbnails.
  exportPlanSources: PlanSources | null;
  exportFeedback: Feedback | null;
  exportOutcome: ExportOutcome | null;
  exportAlsoXmp: boolean;
  // Shared by the export and the clean-up's keeper copies.
  collisionStrategy: CollisionStrategy;
  // The clean-up's duplicate review: the items the user chose as keepers (kept through
  // later analyses), where keepers are copied to, and how the last copy or move went.
  manualKeeperIds: number[];
  keeperDestination: string;
  dupFeedback: Feedback | null;
}

export const kInitialShellData: ShellData = {
  homeStats: null,
  homeInbox: [],
  diskUsage: null,
  mediaTotal: 0,
  people: [],
  peopleFigures: null,
  trombiRows: [],
  trombiLoading: false,
  smartLabelSlugs: [],
  userTags: [],
  tagDraft: "",
  recipeCards: [],
  manifests: [],
  calendarBounds: null,
  boundsVersion: 0,
  mapRefreshNonce: 0,
  libraryVersion: 0,
  loading: false,
  duplicateKeepers: {},
  dupAnalyzeProgress: null,
  dupesAnalyzed: false,
  dupesVersion: null,
  outlineLoading: false,
  outlineAnalyzed: false,
  outlineVersion: null,
  libraryFiltersActive: false,
  lightbox: null,
  comparator: null,
  helpOpen: false,
  aiStatus: null,
  downloadProgress: null,
  scanSummary: null,
  enrichmentSummary: null,
  scanEnds: 0,
  enrichmentEnds: 0,
  telemetry: false,
  memoriesSeed: null,
  exportCriteria: null,
  exportSelectionFocus: 0,
  exportDateRangeFocus: 0,
  exportPattern: "{year}/{year}-{month}",
  exportAlbumFolder: "",
  exportFileNamePattern: "",
  exportDestination: "",
  exportPlan: [],
  exportPlanSources: null,
  exportFeedback: null,
  exportOutcome: null,
  exportAlsoXmp: false,
  collisionStrategy: "rename",
  manualKeeperIds: [],
  keeperDestination: "",
  dupFeedback: null,
};

export const useShellStore = create<ShellData>()(() => kInitialShellData);

export function patchShell(patch: Partial<ShellData>): void {
  const changed = changedPart<ShellData>(useShellStore.getState(), patch);
  if (changed) useShellStore.setState(changed);
}

export function shell(): ShellData {
  return useShellStore.getState();
}

export function bumpLibraryVersion(): void {
  patchShell({ libraryVersion: shell().libraryVersion + 1 });
}

export function resetShellStore(): void {
  useShellStore.setState(kInitialShellData);
}
