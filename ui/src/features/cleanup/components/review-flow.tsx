import { Check, Minus } from "lucide-react";
import { useState, type ReactNode } from "react";
import { PathText } from "@/components/path-text";
import { FeedbackLine } from "@/components/status-line";
import { cn } from "@/lib/cn";
import { errorText } from "@/lib/error-text";
import { byteSizeText } from "@/lib/format";
import { useT } from "@/lib/i18n/i18n";
import { alertText, confirmText, core } from "@/platform";
import type { DuplicateGroup, MediaItem } from "@/types/records";
import { useReviewQueue } from "../hooks/use-review-queue";
import { blurryReasons, kFlowRecipeIds, queueTotal, type FlowKind } from "../review-queues";
import { DialogFrame } from "./dialog-frame";
import { GroupList } from "./group-list";
import type { DuplicateReviewActions, DuplicateReviewState } from "./review-dialog";
import { FolderLine, PreviewThumb } from "./group-card";
import { blurScoreText } from "@/lib/quality";
import { formatNumber } from "@/lib/i18n/locale-format";

const ignore = () => undefined;

interface SessionCounts {
  kept: number;
  archived: number;
}

// Closing a flow records what it did (a session that did nothing records nothing).
function recordSession(kind: FlowKind, session: SessionCounts): void {
  if (session.kept + session.archived === 0) return;
  const detail = JSON.stringify({ kept: session.kept, archived: session.archived });
  void core.recordRecipeRun(kFlowRecipeIds[kind], true, session.archived, detail).catch(ignore);
}

const kTitles: Record<FlowKind, [string, string]> = {
  blurry: ["cleanup.flowBlurry.title", "cleanup.flowBlurry.subtitle"],
  large_video: ["cleanup.flowLarge.title", "cleanup.flowLarge.subtitle"],
  burst: ["cleanup.flowBurst.title", "cleanup.flowBurst.subtitle"],
};

function SessionBar({ kind, session, burstGroups, onOpenActivity }: { kind: FlowKind; session: SessionCounts; burstGroups: number; onOpenActivity: () => void }) {
  const t = useT();
  const counts =
    kind === "burst" && burstGroups > 0
      ? t("cleanup.sessionBar.burstListed", { count: burstGroups })
      : [t("cleanup.sessionBar.kept", { count: session.kept }), t("cleanup.sessionBar.archived", { count: session.archived })].join(" · ");
  return (
    <div className="flex flex-wrap items-center gap-3 rounded-2xl bg-sorvi-elevated px-4 py-2 text-sm">
      <span role="status" className="font-semibold">
        {counts}
      </span>
      <button type="button" onClick={onOpenActivity} className="underline">
        {t("cleanup.sessionBar.previewActivity")}
      </button>
      <span className="text-xs text-sorvi-muted">{t(`cleanup.sessionBar.hint.${kind}`)}</span>
    </div>
  );
}

function Reason({ met, children }: { met: boolean; children: ReactNode }) {
  return (
    <li className={cn("flex items-center gap-2 text-sm", met ? "text-sorvi-ink" : "text-sorvi-muted")} data-met={met}>
      {met ? <Check className="size-4 text-[#47b39d]" aria-hidden /> : <Minus className="size-4" aria-hidden />}
      {children}
    </li>
  );
}

interface QueueFlowProps {
  kind: "blurry" | "large_video";
  // How many candidates the page's card counts.
  cardCount: number;
  busy: boolean;
  session: SessionCounts;
  onSession: (session: SessionCounts) => void;
  onPreview: (items: MediaItem[], item: MediaItem) => void;
  onLibraryRefresh: () => Promise<void>;
}

// One item of a queue at a time, kept (marked a favourite) or moved to the archive.
function QueueFlow({ kind, cardCount, busy, session, onSession, onPreview, onLibraryRefresh }: QueueFlowProps) {
  const t = useT();
  const { queue, loadError, handleFirst: next } = useReviewQueue(kind);
  const [working, setWorking] = useState(false);

  if (loadError) return <FeedbackLine feedback={{ kind: "err", text: loadError }} />;
  if (!queue) return null;
  const item = queue.items[0];
  if (!item) {
    return <p className="text-sm text-sorvi-muted">{t(kind === "blurry" ? "cleanup.flowBlurry.allClear" : "cleanup.flowLarge.allClear")}</p>;
  }
  const keep = async () => {
    setWorking(true);
    // A favourite stays out of later clean-up queues; a failed mark still counts the
    // item as kept for this session.
    await core.setProtected(item.id, true).catch(ignore);
    onSession({ ...session, kept: session.kept + 1 });
    void core.cleanupProgressIncrement(kind, 1, 0).catch(ignore);
    next();
    setWorking(false);
  };
  const archive = async () => {
    if (!(await confirmText(t("cleanup.reviewBlurry.confirmArchive")))) return;
    setWorking(true);
    try {
      await core.archiveMediaPaths([item.filePath]);
    } catch (error) {
      setWorking(false);
      void alertText(errorText(error));
      return;
    }
    await onLibraryRefresh().catch(ignore);
    void core.cleanupProgressIncrement(kind, 1, 1).catch(ignore);
    onSession({ ...session, archived: session.archived + 1 });
    next();
    setWorking(false);
  };
  const reasons = kind === "blurry" ? blurryReasons(item, queue.items) : null;
  const seconds = typeof item.durationSecs === "number" ? t("cleanup.flowLarge.duration", { s: Math.round(item.durationSecs) }) : "—";
  const disabled = busy || working;
  return (
    <div className="grid gap-6 md:grid-cols-[minmax(0,1fr)_minmax(0,1fr)]">
      <PreviewThumb item={item} onPreview={() => onPreview([item], item)} className="aspect-[4/3] w-full" />
      <div className="flex flex-col gap-3">
        <div className="flex min-w-0 flex-col gap-1">
          <h3 className="truncate font-serif text-xl">
            <PathText path={item.fileName} />
          </h3>
          <FolderLine filePath={item.filePath} />
        </div>
        <p className="text-sm text-sorvi-muted">
          {byteSizeText(item.fileSize)} ·{" "}
          {kind === "blurry" ? t("duplicates.blurShort", { v: blurScoreText(item.blurScore) }) : seconds}
        </p>
        <p className="text-xs text-[#5f6875]">{t("cleanup.reviewBlurry.indexOf", { current: 1, total: formatNumber(queueTotal(queue, cardCount)) })}</p>
        {reasons ? (
          <div>
            <h4 className="text-sm font-semibold">{t("cleanup.reviewBlurry.whyTitle")}</h4>
            <ul className="mt-1 flex flex-col gap-1">
              <Reason met={reasons.lowestSharpness}>{t("cleanup.reviewBlurry.bulletSharp")}</Reason>
              <Reason met={reasons.lowResolution}>{t("cleanup.reviewBlurry.bulletRes")}</Reason>
              <Reason met={reasons.missingDate}>{t("cleanup.reviewBlurry.bulletDate")}</Reason>
            </ul>
          </div>
        ) : null}
        <div className="flex gap-3">
          <button type="button" onClick={() => void keep()} disabled={disabled} className="rounded-full border border-sorvi-border bg-white/70 px-4 py-2 text-sm font-semibold disabled:opacity-50">
            {t("cleanup.reviewBlurry.keepInLibrary")}
          </button>
          <button type="button" onClick={() => void archive()} disabled={disabled} className="sorvi-cta rounded-full px-4 py-2 text-sm font-semibold disabled:opacity-50">
            {t("cleanup.reviewBlurry.archiveThis")}
          </button>
        </div>
      </div>
    </div>
  );
}

export interface ReviewFlowProps {
  kind: FlowKind;
  // How many candidates the page's card of this kind counts (blurry photos, large
  // videos).
  cardCount: number;
  review: DuplicateReviewState;
  reviewActions: DuplicateReviewActions;
  onLibraryRefresh: () => Promise<void>;
  onOpenActivity: () => void;
  onClose: () => void;
}

// A guided review of blurry photos, large videos or bursts, with the session's counts.
export function ReviewFlow(props: ReviewFlowProps) {
  const t = useT();
  const { kind, review, reviewActions } = props;
  const [session, setSession] = useState<SessionCounts>({ kept: 0, archived: 0 });
  const bursts = review.groups.filter((g) => g.reason === "burst");
  const close = () => {
    recordSession(kind, session);
    props.onClose();
  };
  const [title, subtitle] = kTitles[kind];
  const head = <SessionBar kind={kind} session={session} burstGroups={bursts.length} onOpenActivity={props.onOpenActivity} />;

  const archiveBurst = async (group: DuplicateGroup) => {
    const moved = await reviewActions.archiveExtras(group);
    if (moved === 0) return;
    setSession((s) => ({ ...s, archived: s.archived + 1 }));
    void core.cleanupProgressIncrement("burst", 1, 1).catch(ignore);
  };
  const saveBurstKeeper = (group: DuplicateGroup) => {
    reviewActions.saveKeepers([group]);
    setSession((s) => ({ ...s, kept: s.kept + 1 }));
    void core.cleanupProgressIncrement("burst", 1, 0).catch(ignore);
  };

  return (
    <DialogFrame title={t(title)} subtitle={t(subtitle)} onClose={close} head={head}>
      {(scrollElement) =>
        kind === "burst" ? (
          <div className="flex flex-col gap-4">
            {bursts.length === 0 ? (
              <p className="text-sm text-sorvi-muted">{t("cleanup.flowBurst.empty")}</p>
            ) : (
              <GroupList
                groups={bursts}
                keepers={review.keepers}
                scrollElement={scrollElement}
                busy={review.busy}
                hasDestination={review.destination.trim() !== ""}
                onChooseKeeper={reviewActions.chooseKeeper}
                onPreview={reviewActions.preview}
                onCompare={reviewActions.compare}
                onSaveKeeper={saveBurstKeeper}
                onArchiveExtras={(group) => void archiveBurst(group)}
              />
            )}
            <FeedbackLine feedback={review.feedback} />
          </div>
        ) : (
          <QueueFlow
            kind={kind}
            cardCount={props.cardCount}
            busy={review.busy}
            session={session}
            onSession={setSession}
            onPreview={reviewActions.preview}
            onLibraryRefresh={props.onLibraryRefresh}
          />
        )
      }
    </DialogFrame>
  );
}
