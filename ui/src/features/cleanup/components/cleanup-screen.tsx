import { useEffect, useMemo, useState } from "react";
import type { ActivityEntry } from "@/lib/activity-entries";
import { keeperOf } from "@/lib/duplicate-keepers";
import { useT } from "@/lib/i18n/i18n";
import { core } from "@/platform";
import type { CleanupHubStats, DuplicateGroup } from "@/types/records";
import { hubSummary, kNoHubStats, pendingGroups, reviewedPercent, spaceToRecoverText, walkThroughGroups } from "../cleanup-figures";
import type { FlowKind } from "../review-queues";
import { PrivacyBox, ProgressPanel, RecentCleanup, ReviewKinds, SummaryCards, WalkThrough, type ReviewTarget } from "./page-sections";
import { ReviewDialog, type DuplicateReviewActions, type DuplicateReviewState, type ReviewFilter } from "./review-dialog";
import { ReviewFlow } from "./review-flow";

export interface CleanupActions extends DuplicateReviewActions {
  scanLibrary(): void;
  openActivity(): void;
  libraryRefresh(): Promise<void>;
}

export interface CleanupScreenProps {
  review: DuplicateReviewState;
  // The library holds no item at all.
  libraryEmpty: boolean;
  // Changes whenever the library may have changed, so the hub figures are read again.
  libraryVersion: number;
  // The keepers-aware recoverable size of every group, in GiB.
  storageToRecoverGb: number;
  recentActivity: ActivityEntry[];
  actions: CleanupActions;
}

const ignore = () => undefined;

// Keeps the page's hub figures: loaded when the page opens and whenever the number of
// groups changes or the library does; a failure keeps what was shown.
function useHubStats(groupCount: number, libraryVersion: number): CleanupHubStats {
  const [stats, setStats] = useState<CleanupHubStats>(kNoHubStats);
  useEffect(() => {
    let alive = true;
    core
      .getCleanupHubStats()
      .then((next) => alive && setStats(next))
      .catch(ignore);
    return () => {
      alive = false;
    };
  }, [groupCount, libraryVersion]);
  return stats;
}

function useLifetimeReviewed(): [number, (delta: number) => void] {
  const [lifetime, setLifetime] = useState(0);
  useEffect(() => {
    let alive = true;
    core
      .cleanupProgressGet("exact")
      .then((progress) => alive && setLifetime(progress.reviewed))
      .catch(ignore);
    return () => {
      alive = false;
    };
  }, []);
  return [lifetime, (delta) => setLifetime((n) => n + delta)];
}

// The clean-up: what can be recovered, a walk through exact copies one group at a time,
// the full duplicate review and the guided reviews of blurry photos, large videos and
// bursts. Nothing is deleted: extras move to the archive, keepers are copied.
export function CleanupScreen({ review, libraryEmpty, libraryVersion, storageToRecoverGb, recentActivity, actions }: CleanupScreenProps) {
  const t = useT();
  const { groups, keepers, busy } = review;
  const hub = useHubStats(groups.length, libraryVersion);
  const summary = useMemo(() => hubSummary(groups, keepers, hub), [groups, keepers, hub]);
  const spaceText = spaceToRecoverText(storageToRecoverGb, summary.totalBytes);
  const [lifetime, addLifetime] = useLifetimeReviewed();
  const [reviewed, setReviewed] = useState(0);
  const [reviewedItemIds, setReviewedItemIds] = useState<ReadonlySet<number>>(() => new Set());
  const [walkIndex, setWalkIndex] = useState(0);
  const [dialog, setDialog] = useState<ReviewFilter | null>(null);
  const [flow, setFlow] = useState<FlowKind | null>(null);

  // One list gives both the walk-through's "Group i of N" and the remaining groups, so
  // they agree after every action, the analysis run again or not.
  const walk = useMemo(() => pendingGroups(walkThroughGroups(groups), reviewedItemIds), [groups, reviewedItemIds]);
  const index = Math.min(walkIndex, Math.max(0, walk.length - 1));
  const current = walk[index];

  // The reviewed group leaves the list, and the one after it takes its place.
  const countReviewed = (group: DuplicateGroup, archived: number) => {
    setReviewed((n) => n + 1);
    setReviewedItemIds((ids) => new Set([...ids, ...group.items.map((item) => item.id)]));
    addLifetime(1);
    void core.cleanupProgressIncrement("exact", 1, archived).catch(ignore);
  };
  const keepRecommended = async () => {
    if (!current) return;
    const moved = await actions.archiveExtras(current);
    if (moved > 0) countReviewed(current, moved);
  };
  const skip = () => {
    if (current) countReviewed(current, 0);
  };
  const open = (target: ReviewTarget) => ("dialog" in target ? setDialog(target.dialog) : setFlow(target.flow));

  if (libraryEmpty) {
    return (
      <section className="flex min-h-0 flex-1 flex-col items-center justify-center gap-3 p-8 text-center" aria-label={t("cleanup.pageTitle")}>
        <h1 className="font-serif text-3xl">{t("cleanupHub.emptyTitle")}</h1>
        <p className="max-w-md text-sm text-sorvi-muted">{t("cleanupHub.emptyBody")}</p>
        <button type="button" onClick={actions.scanLibrary} className="sorvi-cta rounded-full px-5 py-2 text-sm font-semibold">
          {t("cleanupHub.scanLibrary")}
        </button>
      </section>
    );
  }

  return (
    <section className="flex min-h-0 flex-1 flex-col gap-6 overflow-y-auto p-8" aria-label={t("cleanup.pageTitle")}>
      <header className="flex flex-wrap items-end justify-between gap-4">
        <div>
          <h1 className="font-serif text-3xl">{t("cleanup.pageTitle")}</h1>
          <p className="mt-1 text-sm text-sorvi-muted">{t("cleanup.pageSubtitle")}</p>
        </div>
        <div className="flex gap-2">
          <button type="button" onClick={actions.analyze} disabled={busy} className="sorvi-cta rounded-full px-5 py-2 text-sm font-semibold disabled:opacity-60">
            {t("cleanup.runScan")}
          </button>
          <button type="button" onClick={() => setDialog("all")} className="rounded-full border border-sorvi-border bg-white/70 px-5 py-2 text-sm font-semibold">
            {t("cleanup.reviewQueue")}
          </button>
        </div>
      </header>
      <SummaryCards summary={summary} spaceText={spaceText} />
      {review.analyzed && groups.length === 0 ? <p className="text-sm text-sorvi-muted">{t("cleanup.emptyDupHint")}</p> : null}
      <div className="grid gap-6 xl:grid-cols-[minmax(0,2fr)_minmax(0,1fr)]">
        <div className="flex flex-col gap-6">
          {review.analyzed && current ? (
            <WalkThrough
              groups={walk}
              index={index}
              keeperId={keeperOf(current, keepers)}
              busy={busy}
              onIndexChange={setWalkIndex}
              onPreview={actions.preview}
              onKeepRecommended={() => void keepRecommended()}
              onChooseManually={() => setDialog("all")}
              onSkip={skip}
            />
          ) : null}
          <ReviewKinds summary={summary} onReview={open} />
          <PrivacyBox />
        </div>
        <div className="flex flex-col gap-6">
          <ProgressPanel
            percent={reviewedPercent(reviewed, walk.length)}
            reviewed={reviewed}
            remaining={walk.length}
            lifetime={lifetime}
            spaceText={spaceText}
            onViewQueue={() => setDialog("all")}
          />
          <RecentCleanup entries={recentActivity} onViewAll={actions.openActivity} />
        </div>
      </div>
      {dialog ? <ReviewDialog state={review} actions={actions} filter={dialog} onFilterChange={setDialog} onClose={() => setDialog(null)} /> : null}
      {flow ? (
        <ReviewFlow
          kind={flow}
          cardCount={flow === "blurry" ? summary.blurry.count : summary.largeVideo.count}
          review={review}
          reviewActions={actions}
          onLibraryRefresh={actions.libraryRefresh}
          onOpenActivity={actions.openActivity}
          onClose={() => setFlow(null)}
        />
      ) : null}
    </section>
  );
}
