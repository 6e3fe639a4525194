// What the export screen receives from the shell: its state, kept while other screens
// are shown, the library context it draws on, and the actions that change them.

import type { Feedback } from "@/components/status-line";
import type { CleanupRecipe, MediaFilter, MediaItem, OperationManifestSummary, PersonSummary, SortPlanEntry } from "@/types/records";
import type { CollisionStrategy } from "@/lib/collision";
import type { ExportOutcome, PlanSources } from "./export-plan";

export interface ExportState {
  criteria: MediaFilter;
  pattern: string;
  albumFolder: string;
  fileNamePattern: string;
  destination: string;
  collision: CollisionStrategy;
  plan: SortPlanEntry[];
  // The catalogue's figures of the plan's sources; null until they are known.
  sources: PlanSources | null;
  feedback: Feedback | null;
  outcome: ExportOutcome | null;
  alsoXmp: boolean;
  dateRangeFocus: number;
  selectionFocus: number;
  busy: boolean;
}

export interface ExportContext {
  people: PersonSummary[];
  smartLabelSlugs: string[];
  recipes: CleanupRecipe[];
  roots: string[];
  manifests: OperationManifestSummary[];
  selected: MediaItem | null;
  libraryFilter: MediaFilter;
  selectedIds: number[];
}

export type ExportFields = Partial<
  Pick<ExportState, "criteria" | "pattern" | "albumFolder" | "fileNamePattern" | "destination" | "collision" | "alsoXmp" | "feedback">
>;

export interface ExportActions {
  // Changing the criteria, a pattern or the destination drops the plan and outcome.
  change(fields: ExportFields): void;
  pickDestination(): void;
  build(criteria: MediaFilter): void;
  apply(dryRun: boolean, criteria: MediaFilter): void;
  openFolder(): void;
  dismissOutcome(): void;
  newExport(): void;
}
