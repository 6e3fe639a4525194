import { FeedbackLine, type Feedback } from "@/components/status-line";
import { collisionTextKey, type CollisionStrategy } from "@/lib/collision";
import type { KeeperMap } from "@/lib/duplicate-keepers";
import { useT } from "@/lib/i18n/i18n";
import type { DupAnalyzeProgress, DuplicateGroup, MediaItem } from "@/types/records";
import { phaseText, reasonTitle } from "../cleanup-figures";
import { DialogFrame } from "./dialog-frame";
import { GroupList } from "./group-list";

// "all", or the one reason the dialog shows.
export type ReviewFilter = "all" | "exact_duplicate" | "near_duplicate";

export interface DuplicateReviewState {
  groups: DuplicateGroup[];
  keepers: KeeperMap;
  dupThreshold: number;
  analyzed: boolean;
  progress: DupAnalyzeProgress | null;
  destination: string;
  feedback: Feedback | null;
  collision: CollisionStrategy;
  busy: boolean;
}

export interface DuplicateReviewActions {
  analyze(): void;
  setDupThreshold(value: number): void;
  pickDestination(): void;
  setDestination(text: string): void;
  chooseKeeper(groupId: string, itemId: number): void;
  preview(items: MediaItem[], item: MediaItem): void;
  compare(group: DuplicateGroup): void;
  saveKeepers(groups: DuplicateGroup[]): void;
  // Moves a group's extras to the archive after asking; the number of files moved.
  archiveExtras(group: DuplicateGroup): Promise<number>;
}

interface ReviewDialogProps {
  state: DuplicateReviewState;
  actions: DuplicateReviewActions;
  filter: ReviewFilter;
  onFilterChange: (filter: ReviewFilter) => void;
  onClose: () => void;
}

const kTitles: Record<ReviewFilter, string> = {
  all: "cleanup.duplicateReviewModalTitle",
  exact_duplicate: "cleanup.exactCopies",
  near_duplicate: "cleanup.similarPhotos",
};

// The full duplicate review: run the analysis, set the similarity, choose where keepers
// are copied, and go through every group.
export function ReviewDialog({ state, actions, filter, onFilterChange, onClose }: ReviewDialogProps) {
  const t = useT();
  const shown = filter === "all" ? state.groups : state.groups.filter((g) => g.reason === filter);
  const head =
    filter === "all" ? null : (
      <div className="flex items-center gap-3 text-sm">
        <span className="rounded-full bg-[#ffe7d8] px-3 py-1 font-semibold text-[#ef623f]">{reasonTitle(filter, t)}</span>
        <button type="button" onClick={() => onFilterChange("all")} className="underline">
          {t("cleanup.showAllDupTypes")}
        </button>
      </div>
    );
  return (
    <DialogFrame title={t(kTitles[filter])} subtitle={t("cleanup.duplicateReviewModalSubtitle")} onClose={onClose} head={head}>
      {(scrollElement) => (
        <div className="flex flex-col gap-6">
          <div className="grid gap-4 lg:grid-cols-2">
            <section className="sorvi-glass flex flex-col gap-3 rounded-3xl p-4">
              <h3 className="font-serif text-lg">{t("duplicates.reviewTitle")}</h3>
              <p className="text-sm text-sorvi-muted">{t("duplicates.reviewBody")}</p>
              <div className="flex flex-wrap items-center gap-3">
                <button type="button" onClick={actions.analyze} disabled={state.busy} className="sorvi-cta rounded-full px-4 py-2 text-sm font-semibold disabled:opacity-60">
                  {state.busy ? t("duplicates.analyzing") : t("duplicates.analyzeLibrary")}
                </button>
                {state.progress ? (
                  <span role="status" className="text-xs text-sorvi-muted">
                    {phaseText(state.progress, t)}
                  </span>
                ) : null}
              </div>
              <label className="flex flex-col gap-1 text-sm">
                <span className="flex justify-between font-semibold">
                  {t("duplicates.hamming")} <span className="tabular-nums">{state.dupThreshold}</span>
                </span>
                <input
                  type="range"
                  min={4}
                  max={20}
                  step={1}
                  value={state.dupThreshold}
                  onChange={(event) => actions.setDupThreshold(Number(event.target.value))}
                  className="accent-[#ef623f]"
                />
              </label>
              <p className="text-xs text-sorvi-muted">{t("duplicates.hammingHint")}</p>
            </section>
            <section className="sorvi-glass flex flex-col gap-3 rounded-3xl p-4">
              <h3 className="font-serif text-lg">{t("duplicates.saveTitle")}</h3>
              <p className="text-sm text-sorvi-muted">{t("duplicates.saveBody")}</p>
              <div className="flex gap-2">
                <input
                  dir="ltr"
                  value={state.destination}
                  onChange={(event) => actions.setDestination(event.target.value)}
                  placeholder={t("duplicates.destPlaceholder")}
                  aria-label={t("duplicates.destPlaceholder")}
                  className="min-w-0 flex-1 rounded-full border border-sorvi-border bg-white/80 px-4 py-2 text-sm"
                />
                <button type="button" onClick={actions.pickDestination} className="rounded-full border border-sorvi-border bg-white/70 px-4 py-2 text-sm font-semibold">
                  {t("duplicates.pick")}
                </button>
              </div>
              <p className="text-xs text-sorvi-muted">{t("duplicates.collisionNote", { strategy: t(collisionTextKey(state.collision)) })}</p>
              <button
                type="button"
                onClick={() => actions.saveKeepers(state.groups)}
                disabled={state.groups.length === 0 || state.busy}
                className="w-fit rounded-full border border-sorvi-border bg-white/70 px-4 py-2 text-sm font-semibold disabled:opacity-50"
              >
                {t("duplicates.saveAllKeepers")}
              </button>
              <FeedbackLine feedback={state.feedback} />
            </section>
          </div>
          {shown.length > 0 ? (
            <GroupList
              groups={shown}
              keepers={state.keepers}
              scrollElement={scrollElement}
              busy={state.busy}
              hasDestination={state.destination.trim() !== ""}
              onChooseKeeper={actions.chooseKeeper}
              onPreview={actions.preview}
              onCompare={actions.compare}
              onSaveKeeper={(group) => actions.saveKeepers([group])}
              onArchiveExtras={(group) => void actions.archiveExtras(group)}
            />
          ) : state.analyzed ? (
            <p className="text-sm text-sorvi-muted">{t("duplicates.noGroups")}</p>
          ) : (
            <div className="text-sm">
              <p className="font-semibold">{t("duplicates.emptyTitle")}</p>
              <p className="text-sorvi-muted">{t("duplicates.emptyBody")}</p>
            </div>
          )}
        </div>
      )}
    </DialogFrame>
  );
}
