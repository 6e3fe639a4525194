import { ShieldCheck } from "lucide-react";
import { PathText } from "@/components/path-text";
import { StatCard } from "@/components/stat-card";
import type { ActivityEntry } from "@/lib/activity-entries";
import { useLanguage, useT } from "@/lib/i18n/i18n";
import type { MediaItem } from "@/types/records";
import { cleanupSizeText, keeperLine, type HubSummary } from "../cleanup-figures";
import type { FlowKind } from "../review-queues";
import type { ReviewFilter } from "./review-dialog";
import { FolderLine, PreviewThumb } from "./group-card";
import { byteSizeText } from "@/lib/format";
import type { DuplicateGroup } from "@/types/records";
import { formatNumber } from "@/lib/i18n/locale-format";

const joined = (...parts: string[]) => parts.join(" · ");

export function SummaryCards({ summary, spaceText }: { summary: HubSummary; spaceText: string }) {
  const t = useT();
  const { exact_duplicate: exact, near_duplicate: near, burst } = summary.byReason;
  return (
    <div className="grid grid-cols-2 gap-4 lg:grid-cols-3 2xl:grid-cols-6">
      <StatCard label={t("cleanup.exactCopies")} value={exact.groups} detail={joined(cleanupSizeText(exact.bytes), t("cleanup.recoverable"))} />
      <StatCard label={t("cleanup.similarPhotos")} value={near.groups} detail={joined(cleanupSizeText(near.bytes), t("cleanup.recoverable"))} />
      <StatCard label={t("cleanup.burstSequences")} value={burst.groups} detail={joined(cleanupSizeText(burst.bytes), t("cleanup.recoverable"))} />
      <StatCard label={t("cleanup.blurryPhotos")} value={summary.blurry.count} detail={joined(cleanupSizeText(summary.blurry.bytes), t("cleanup.itemsSuffix", { count: summary.blurry.count }))} />
      <StatCard label={t("cleanup.largeVideos")} value={summary.largeVideo.count} detail={joined(cleanupSizeText(summary.largeVideo.bytes), t("cleanup.totalSize"))} />
      <StatCard label={t("cleanup.spaceToRecover")} value={spaceText} detail={t("cleanup.estimated")} />
    </div>
  );
}

interface WalkThroughProps {
  groups: DuplicateGroup[];
  index: number;
  keeperId: number | null;
  busy: boolean;
  onIndexChange: (index: number) => void;
  onPreview: (items: MediaItem[], item: MediaItem) => void;
  onKeepRecommended: () => void;
  onChooseManually: () => void;
  onSkip: () => void;
}

// "Safest place to start": one group at a time, its keeper and the copies beside it.
export function WalkThrough({ groups, index, keeperId, busy, ...on }: WalkThroughProps) {
  const t = useT();
  const language = useLanguage();
  const group = groups[index];
  if (!group) return null;
  const keeper = group.items.find((item) => item.id === keeperId) ?? group.items[0];
  const others = group.items.filter((item) => item.id !== keeper?.id);
  return (
    <section className="sorvi-panel flex flex-col gap-4 p-6" aria-label={t("cleanup.safestTitle")}>
      <header className="flex flex-wrap items-end justify-between gap-3">
        <div>
          <h2 className="font-serif text-2xl">{t("cleanup.safestTitle")}</h2>
          <p className="text-sm text-sorvi-muted">{t("cleanup.safestSubtitle")}</p>
        </div>
        <div className="flex items-center gap-2 text-sm">
          <button type="button" onClick={() => on.onIndexChange(index - 1)} disabled={index === 0} className="rounded-full border border-sorvi-border bg-white/70 px-3 py-1 disabled:opacity-40">
            {t("cleanup.flowBurst.prev")}
          </button>
          <span className="tabular-nums">{t("cleanup.groupOf", { current: index + 1, total: groups.length })}</span>
          <button type="button" onClick={() => on.onIndexChange(index + 1)} disabled={index >= groups.length - 1} className="rounded-full border border-sorvi-border bg-white/70 px-3 py-1 disabled:opacity-40">
            {t("cleanup.flowBurst.next")}
          </button>
        </div>
      </header>
      {keeper ? (
        <div className="grid gap-4 md:grid-cols-[minmax(0,16rem)_minmax(0,1fr)]">
          <div className="flex flex-col gap-2" data-testid="walkthrough-keeper">
            <PreviewThumb item={keeper} onPreview={() => on.onPreview(group.items, keeper)} className="aspect-[4/3] w-full" />
            <span className="text-sm font-semibold">{t("cleanup.bestVersion")}</span>
            <span className="text-xs text-sorvi-muted">{t(group.reason === "burst" ? "cleanup.bestVersionHintBurst" : "cleanup.bestVersionHint")}</span>
            <span className="truncate text-sm">
              <PathText path={keeper.fileName} />
            </span>
            <FolderLine filePath={keeper.filePath} />
            <span className="text-xs text-[#5f6875]">{keeperLine(keeper, language)}</span>
          </div>
          <div className="flex flex-col gap-3">
            <h3 className="text-sm font-semibold">{t("cleanup.otherDupes")}</h3>
            <ul className="flex flex-col gap-2">
              {others.map((item) => (
                <li key={item.id}>
                  <button type="button" onClick={() => on.onPreview(group.items, item)} className="flex w-full justify-between gap-3 rounded-2xl border border-sorvi-border bg-white/70 px-3 py-2 text-start text-sm">
                    <span className="flex min-w-0 flex-col">
                      <span className="truncate">
                        <PathText path={item.fileName} />
                      </span>
                      <FolderLine filePath={item.filePath} />
                    </span>
                    <span className="shrink-0 text-sorvi-muted">{byteSizeText(item.fileSize)}</span>
                  </button>
                </li>
              ))}
            </ul>
            <p className="text-xs text-sorvi-muted">{t("cleanup.dupArchiveHint")}</p>
            <div className="flex flex-wrap gap-2">
              <button type="button" onClick={on.onKeepRecommended} disabled={busy || others.length === 0} className="sorvi-cta rounded-full px-4 py-2 text-sm font-semibold disabled:opacity-50">
                {t("cleanup.keepRecommended")}
              </button>
              <button type="button" onClick={on.onChooseManually} className="rounded-full border border-sorvi-border bg-white/70 px-4 py-2 text-sm font-semibold">
                {t("cleanup.chooseManually")}
              </button>
              <button type="button" onClick={on.onSkip} className="rounded-full border border-sorvi-border bg-white/70 px-4 py-2 text-sm font-semibold">
                {t("cleanup.skipGroup")}
              </button>
            </div>
          </div>
        </div>
      ) : null}
    </section>
  );
}

interface ProgressPanelProps {
  percent: number;
  reviewed: number;
  remaining: number;
  lifetime: number;
  spaceText: string;
  onViewQueue: () => void;
}

export function ProgressPanel({ percent, reviewed, remaining, lifetime, spaceText, onViewQueue }: ProgressPanelProps) {
  const t = useT();
  const rows: [string, string | number][] = [
    [t("cleanup.progressReviewedGroups"), reviewed],
    [t("cleanup.progressRemainingGroups"), remaining],
    [t("cleanup.lifetimeGroupsReviewed"), lifetime],
    [t("cleanup.estimatedSpaceSave"), spaceText],
  ];
  return (
    <section className="sorvi-panel flex flex-col gap-3 p-6" aria-label={t("cleanup.progressTitle")}>
      <h2 className="font-serif text-xl">{t("cleanup.progressTitle")}</h2>
      <div className="flex items-center gap-4">
        <div
          className="grid size-20 place-items-center rounded-full"
          style={{ background: `conic-gradient(#ef623f ${percent * 3.6}deg, #eadccc 0deg)` }}
        >
          <div className="grid size-16 place-items-center rounded-full bg-[#fffaf2] text-center">
            <span className="font-serif text-lg" data-testid="reviewed-percent">
              {percent}%
            </span>
          </div>
        </div>
        <span className="text-sm text-sorvi-muted">{t("cleanup.progressReviewed")}</span>
      </div>
      <dl className="grid grid-cols-[1fr_auto] gap-x-4 gap-y-1 text-sm">
        {rows.map(([label, value]) => (
          <div key={label} className="contents">
            <dt className="text-sorvi-muted">{label}</dt>
            <dd className="text-end font-semibold tabular-nums">{value}</dd>
          </div>
        ))}
      </dl>
      <button type="button" onClick={onViewQueue} className="w-fit rounded-full border border-sorvi-border bg-white/70 px-4 py-1.5 text-sm font-semibold">
        {t("cleanup.viewReviewQueue")}
      </button>
    </section>
  );
}

export function RecentCleanup({ entries, onViewAll }: { entries: ActivityEntry[]; onViewAll: () => void }) {
  const t = useT();
  return (
    <section className="sorvi-panel flex flex-col gap-3 p-6" aria-label={t("cleanup.recentCleanupTitle")}>
      <header className="flex items-center justify-between">
        <h2 className="font-serif text-xl">{t("cleanup.recentCleanupTitle")}</h2>
        <button type="button" onClick={onViewAll} className="text-sm underline">
          {t("cleanup.viewAll")}
        </button>
      </header>
      {entries.length === 0 ? <p className="text-sm text-sorvi-muted">{t("cleanup.recentEmpty")}</p> : null}
      <ul className="flex flex-col gap-2">
        {entries.slice(0, 5).map((entry) => (
          <li key={entry.id} className="flex justify-between gap-3 text-sm">
            <span>
              <span className="font-semibold">{entry.title}</span>
              <span className="block text-xs text-sorvi-muted">{entry.detail}</span>
            </span>
            <span className="shrink-0 text-xs text-[#5f6875]">{entry.time}</span>
          </li>
        ))}
      </ul>
      <div className="mt-2 rounded-2xl bg-sorvi-elevated p-3 text-sm">
        <h3 className="font-semibold">{t("cleanup.tipsTitle")}</h3>
        <p className="text-sorvi-muted">{t("cleanup.tipsBody")}</p>
        <button type="button" className="mt-1 text-xs underline">
          {t("cleanup.learnMore")}
        </button>
      </div>
    </section>
  );
}

export type ReviewTarget = { dialog: ReviewFilter } | { flow: FlowKind };

export function ReviewKinds({ summary, onReview }: { summary: HubSummary; onReview: (target: ReviewTarget) => void }) {
  const t = useT();
  const { exact_duplicate: exact, near_duplicate: near, burst } = summary.byReason;
  const kinds: { title: string; body: string; count: string; size: number; target: ReviewTarget }[] = [
    { title: "cleanup.exactCopies", body: "cleanup.exactCopiesDesc", count: `${formatNumber(exact.groups)} ${t("cleanup.groupsSuffix", { count: exact.groups })}`, size: exact.bytes, target: { dialog: "exact_duplicate" } },
    { title: "cleanup.similarPhotos", body: "cleanup.similarMomentsDesc", count: `${formatNumber(near.groups)} ${t("cleanup.groupsSuffix", { count: near.groups })}`, size: near.bytes, target: { dialog: "near_duplicate" } },
    { title: "cleanup.burstSequences", body: "cleanup.burstDesc", count: `${formatNumber(burst.groups)} ${t("cleanup.groupsSuffix", { count: burst.groups })}`, size: burst.bytes, target: { flow: "burst" } },
    { title: "cleanup.blurryPhotos", body: "cleanup.blurryShotsDesc", count: `${formatNumber(summary.blurry.count)} ${t("cleanup.itemsSuffix", { count: summary.blurry.count })}`, size: summary.blurry.bytes, target: { flow: "blurry" } },
    { title: "cleanup.largeVideos", body: "cleanup.largeVideosDesc", count: `${formatNumber(summary.largeVideo.count)} ${t("cleanup.videosSuffix", { count: summary.largeVideo.count })}`, size: summary.largeVideo.bytes, target: { flow: "large_video" } },
  ];
  return (
    <section className="flex flex-col gap-3" aria-label={t("cleanup.whatYouCanReview")}>
      <h2 className="font-serif text-xl">{t("cleanup.whatYouCanReview")}</h2>
      <div className="grid gap-4 md:grid-cols-2 2xl:grid-cols-5">
        {kinds.map((kind) => (
          <article key={kind.title} className="sorvi-glass flex flex-col gap-2 rounded-3xl p-4" aria-label={t(kind.title)}>
            <h3 className="font-semibold">{t(kind.title)}</h3>
            <p className="text-xs text-sorvi-muted">{t(kind.body)}</p>
            <p className="text-sm">{joined(kind.count, cleanupSizeText(kind.size))}</p>
            <button type="button" onClick={() => onReview(kind.target)} className="mt-auto w-fit rounded-full border border-sorvi-border bg-white/70 px-4 py-1.5 text-sm font-semibold">
              {t("cleanup.review")}
            </button>
          </article>
        ))}
      </div>
    </section>
  );
}

export function PrivacyBox() {
  const t = useT();
  return (
    <section className="flex gap-3 rounded-3xl border border-[#f2c9b3] bg-[#fde8d8]/60 p-5 text-sm">
      <ShieldCheck className="size-6 shrink-0 text-[#168f83]" aria-hidden />
      <div>
        <h2 className="font-semibold">{t("cleanup.privacyTitle")}</h2>
        <ul className="mt-1 list-disc ps-5 text-sorvi-muted">
          <li>{t("cleanup.privacyBullet1")}</li>
          <li>{t("cleanup.privacyBullet2")}</li>
          <li>{t("cleanup.privacyBullet3")}</li>
        </ul>
      </div>
    </section>
  );
}
