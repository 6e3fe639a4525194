import { Archive, Copy, FolderInput, Search, ShieldCheck } from "lucide-react";
import { Chip } from "@/components/chip";
import { HintWideInput } from "@/components/hint-wide-input";
import { StatCard } from "@/components/stat-card";
import { coreTimeText, type ActivityEntry } from "@/lib/activity-entries";
import { cn } from "@/lib/cn";
import { useLanguage, useT } from "@/lib/i18n/i18n";
import type { OperationManifestSummary } from "@/types/records";
import { kCategoryFilters, kRingColours, ringGradient, type CategoryFilter, type RunsSeen } from "../activity-figures";
import { useActivityView } from "../hooks/use-activity-view";
import { formatMoment, formatNumber } from "@/lib/i18n/locale-format";

export interface ActivityScreenProps {
  manifests: OperationManifestSummary[];
  entries: ActivityEntry[];
  loading: boolean;
  // Undoes the given operation (the newest undoable one for null).
  onUndo: (manifestId: string | null) => void;
  onRefresh: () => void;
}

const capitalised = (text: string) => (text ? text[0].toUpperCase() + text.slice(1) : text);

// An operation's name in the interface language; an action this screen does not know
// keeps the core's own word.
const actionName = (action: string, t: ReturnType<typeof useT>) =>
  t(`activityScreen.action${capitalised(action.toLowerCase())}`, { defaultValue: capitalised(action) });

const kFilterKeys: Record<CategoryFilter, string> = {
  all: "activityScreen.filterAll",
  cleanup: "activityScreen.filterCleanup",
  export: "activityScreen.filterExport",
  people: "activityScreen.filterPeople",
  memories: "activityScreen.filterMemories",
  system: "activityScreen.filterSystem",
};
const kStatusKeys = {
  undo_available: "activityScreen.statusUndoAvailable",
  undone: "activityScreen.statusUndone",
  completed: "activityScreen.statusCompleted",
} as const;

// The sub-lines of the copied and archived figures: a latest run that stands, runs that
// were all undone, or none.
const kCopiedSub: Record<RunsSeen, string> = {
  standing: "activityScreen.metricCopiedSubLast",
  all_undone: "activityScreen.metricCopiedSubUndone",
  none: "activityScreen.metricCopiedSubNone",
};
const kArchivedSub: Record<RunsSeen, string> = {
  standing: "activityScreen.metricArchivedSub",
  all_undone: "activityScreen.metricArchivedSubUndone",
  none: "activityScreen.metricArchivedSubNone",
};

const kKindIcons = { copy: Copy, move: FolderInput, archive: Archive } as const;

function CategoryIcon({ entry }: { entry: ActivityEntry }) {
  const Icon = kKindIcons[entry.kind];
  return (
    <span className={cn("grid size-9 shrink-0 place-items-center rounded-full", entry.tone === "coral" ? "bg-[#ffe7d8] text-[#ef623f]" : "bg-[#47b39d]/15 text-[#168f83]")}>
      <Icon className="size-4" aria-hidden />
    </span>
  );
}

function DetailPanel({ entry, manifest, loading, onUndo, onReport }: { entry: ActivityEntry | null; manifest: OperationManifestSummary | null; loading: boolean; onUndo: (id: string) => void; onReport: () => void }) {
  const t = useT();
  const language = useLanguage();
  if (!entry) return <p className="text-sm text-sorvi-muted">{t("activityScreen.pickActivity")}</p>;
  const statusTag = entry.status === "undo_available" ? "activityScreen.tagUndoOpen" : kStatusKeys[entry.status];
  const canUndo = Boolean(manifest?.canUndo) && !manifest?.undone;
  const rows: [string, string][] = [
    [t("activityScreen.detailWhen"), formatMoment(entry.sortTime, { weekday: "short", hour: "2-digit", minute: "2-digit", month: "short", day: "numeric" }, language)],
  ];
  if (manifest) {
    rows.push(
      [t("activityScreen.detailFiles"), formatNumber(manifest.fileCount)],
    );
    if (manifest.movedAsideCount > 0) rows.push([t("activityScreen.detailMovedAside"), formatNumber(manifest.movedAsideCount)]);
    rows.push(
      [t("activityScreen.detailOperation"), actionName(manifest.action, t)],
      [t("activityScreen.detailLoggedAt"), coreTimeText(manifest.createdAt, language)],
    );
  }
  rows.push([t("activityScreen.detailOriginals"), t("activityScreen.originalsUnchanged")]);
  return (
    <div className="flex flex-col gap-3" data-testid="activity-detail">
      <div className="flex items-center gap-3">
        <CategoryIcon entry={entry} />
        <div>
          <h3 className="font-semibold">{entry.title}</h3>
          <p className="text-xs text-sorvi-muted">{entry.detail}</p>
        </div>
      </div>
      <dl className="grid grid-cols-[auto_1fr] gap-x-4 gap-y-1 text-sm">
        {rows.map(([label, value]) => (
          <div key={label} className="contents">
            <dt className="text-sorvi-muted">{label}</dt>
            <dd className="text-end">{value}</dd>
          </div>
        ))}
      </dl>
      <div className="flex flex-wrap gap-2 text-xs">
        <span className="rounded-full bg-sorvi-elevated px-2.5 py-0.5">{t(kFilterKeys[entry.category])}</span>
        <span className="rounded-full bg-sorvi-elevated px-2.5 py-0.5">{t("activityScreen.tagSafe")}</span>
        <span className="rounded-full bg-sorvi-elevated px-2.5 py-0.5">{t(statusTag)}</span>
      </div>
      <div className="flex flex-wrap gap-2">
        <button type="button" onClick={onReport} className="rounded-full border border-sorvi-border bg-white/70 px-3 py-1.5 text-xs font-semibold">
          {t("activityScreen.openReport")}
        </button>
        <button type="button" disabled title={t("activityScreen.openFolderTitle")} className="rounded-full border border-sorvi-border bg-white/70 px-3 py-1.5 text-xs font-semibold opacity-50">
          {t("activityScreen.openFolderDisabled")}
        </button>
        <button
          type="button"
          onClick={() => manifest && onUndo(manifest.id)}
          disabled={loading || !manifest || !canUndo}
          className="sorvi-cta rounded-full px-3 py-1.5 text-xs font-semibold disabled:opacity-50"
        >
          {t("activityScreen.undoAction")}
        </button>
      </div>
    </div>
  );
}

// Every recorded file operation, by day, with totals, filters, details, undo of the
// newest one and downloads of the list.
export function ActivityScreen({ manifests, entries, loading, onUndo, onRefresh }: ActivityScreenProps) {
  const t = useT();
  const language = useLanguage();
  const view = useActivityView(manifests, entries);
  const { search, filter, newestFirst, groups, selected, totals, days, delta, counts } = view;

  return (
    <section className="flex min-h-0 flex-1 flex-col gap-6 overflow-y-auto p-8" aria-label={t("activityScreen.title")}>
      <header className="flex flex-wrap items-end justify-between gap-4">
        <div>
          <h1 className="font-serif text-3xl">{t("activityScreen.title")}</h1>
          <p className="mt-1 text-sm text-sorvi-muted">{t("activityScreen.subtitle")}</p>
        </div>
        <div className="flex flex-wrap items-center gap-2">
          <label className="flex max-w-full items-center gap-2 rounded-full border border-sorvi-border bg-white/80 px-3 py-1.5">
            <Search className="size-4 shrink-0 text-sorvi-muted" aria-hidden />
            <HintWideInput value={search} onChange={(e) => view.setSearch(e.target.value)} placeholder={t("activityScreen.searchPlaceholder")} aria-label={t("activityScreen.searchPlaceholder")} className="min-w-56" />
          </label>
          <button type="button" onClick={() => onUndo(null)} disabled={loading || !totals.undoable} className="sorvi-cta rounded-full px-4 py-2 text-sm font-semibold disabled:opacity-50">
            {t("activityScreen.undoLast")}
          </button>
          <button type="button" onClick={view.downloadCsv} className="rounded-full border border-sorvi-border bg-white/70 px-4 py-2 text-sm font-semibold">
            {t("activityScreen.exportCsv")}
          </button>
          <button type="button" onClick={view.downloadJson} className="rounded-full border border-sorvi-border bg-white/70 px-4 py-2 text-sm font-semibold">
            {t("activityScreen.exportJson")}
          </button>
        </div>
      </header>

      <section className="sorvi-panel flex flex-wrap items-center justify-between gap-4 p-5" aria-label={t("activityScreen.safetyCenter")}>
        <div className="flex items-start gap-3">
          <ShieldCheck className="size-7 shrink-0 text-[#168f83]" aria-hidden />
          <div>
            <span className="text-xs font-semibold uppercase tracking-wide text-[#5f6875]">{t("activityScreen.safetyKicker")}</span>
            <h2 className="font-serif text-xl">{t("activityScreen.safetyCenter")}</h2>
            <p className="text-sm" data-testid="safety-body">
              {t("activityScreen.safetyBody", {
                deleted: totals.deleted,
                modified: totals.modified,
                archived: formatNumber(totals.archived),
                moved: formatNumber(totals.moved),
                copied: formatNumber(totals.copied),
              })}
            </p>
            <p className="text-sm text-sorvi-muted">{t(totals.undoable ? "activityScreen.undoableYes" : "activityScreen.undoableNo")}</p>
          </div>
        </div>
        <button type="button" onClick={onRefresh} className="rounded-full border border-sorvi-border bg-white/70 px-4 py-2 text-sm font-semibold">
          {t("activityScreen.refresh")}
        </button>
      </section>

      <div className="grid grid-cols-2 gap-4 xl:grid-cols-4">
        <StatCard
          label={t("activityScreen.metricActionsToday")}
          value={days.today}
          detail={delta ? t("activityScreen.metricDeltaVsYesterday", delta) : t("activityScreen.metricNoActivity")}
        />
        <StatCard label={t("activityScreen.metricFilesCopied")} value={formatNumber(totals.copied)} detail={t(kCopiedSub[view.copies])} />
        <StatCard label={t("activityScreen.metricFilesArchived")} value={formatNumber(totals.archived)} detail={t(kArchivedSub[view.archives])} />
        <StatCard
          label={t("activityScreen.metricUndo")}
          value={t(totals.undoable ? "activityScreen.metricUndoActionOne" : "activityScreen.metricUndoActionNone")}
          detail={t(totals.undoable ? "activityScreen.metricUndoSub24h" : "activityScreen.metricUndoSubNone")}
        />
      </div>

      <div className="grid gap-6 xl:grid-cols-[minmax(0,2fr)_minmax(0,1fr)]">
        <section className="sorvi-panel flex flex-col gap-4 p-5" aria-label={t("activityScreen.recentActivity")}>
          <header className="flex flex-wrap items-end justify-between gap-3">
            <div>
              <h2 className="font-serif text-xl">{t("activityScreen.recentActivity")}</h2>
              <p className="text-xs text-sorvi-muted">{t("activityScreen.recentActivityHint")}</p>
            </div>
            <label className="flex items-center gap-2 text-sm">
              {t("activityScreen.sortBy")}
              <select value={newestFirst ? "newest" : "oldest"} onChange={(e) => view.setNewestFirst(e.target.value === "newest")} className="rounded-full border border-sorvi-border bg-white/80 px-3 py-1">
                <option value="newest">{t("activityScreen.sortNewest")}</option>
                <option value="oldest">{t("activityScreen.sortOldest")}</option>
              </select>
            </label>
          </header>
          <div className="flex flex-wrap gap-2">
            {kCategoryFilters.map((id) => (
              <Chip key={id} active={filter === id} onClick={() => view.setFilter(id)}>
                {t(kFilterKeys[id])}
              </Chip>
            ))}
          </div>
          {groups.length === 0 ? <p className="text-sm text-sorvi-muted">{t("activityScreen.emptyFilter")}</p> : null}
          {groups.map((group) => (
            <div key={group.bucket} className="flex flex-col gap-2">
              <h3 className="text-xs font-semibold uppercase tracking-wide text-[#5f6875]">{t(group.bucket)}</h3>
              <ul className="flex flex-col gap-2">
                {group.entries.map((entry) => (
                  <li key={entry.id}>
                    <button
                      type="button"
                      onClick={() => view.select(entry.id)}
                      aria-pressed={selected?.id === entry.id}
                      data-entry-status={entry.status}
                      className={cn(
                        "flex w-full items-center gap-3 rounded-2xl border px-3 py-2 text-start",
                        selected?.id === entry.id ? "border-[#f2c9b3] bg-[#ffe7d8]/60" : "border-sorvi-border bg-white/70",
                      )}
                    >
                      <CategoryIcon entry={entry} />
                      <span className="min-w-0 flex-1">
                        <span className="flex flex-wrap items-center gap-2">
                          <span className="font-semibold">{entry.title}</span>
                          <span className="rounded-full bg-sorvi-elevated px-2 py-0.5 text-xs">{t(kStatusKeys[entry.status])}</span>
                        </span>
                        <span className="block text-xs text-sorvi-muted">{entry.detail}</span>
                      </span>
                      <span className="shrink-0 text-xs text-[#5f6875]">{entry.time}</span>
                    </button>
                  </li>
                ))}
              </ul>
            </div>
          ))}
        </section>
        <aside className="sorvi-panel hidden flex-col gap-4 p-5 xl:flex" aria-label={t("activityScreen.detailOperation")}>
          <DetailPanel entry={selected} manifest={view.selectedManifest} loading={loading} onUndo={onUndo} onReport={view.downloadJson} />
          <div className="mt-2 text-sm">
            <h3 className="font-semibold">{t("activityScreen.safetySummary")}</h3>
            <ul className="list-disc ps-5 text-sorvi-muted">
              <li>{t("activityScreen.safetyBulletLog")}</li>
              <li>{t("activityScreen.safetyBulletUndo")}</li>
              <li>{t("activityScreen.safetyBulletNoAutoDelete")}</li>
            </ul>
          </div>
        </aside>
      </div>

      <div className="grid gap-6 lg:grid-cols-3">
        <section className="sorvi-panel flex flex-col items-center gap-3 p-5" aria-label={t("activityScreen.highlightsTitle")}>
          <h2 className="self-start font-serif text-xl">{t("activityScreen.highlightsTitle")}</h2>
          <div className="grid size-32 place-items-center rounded-full" style={{ background: ringGradient(counts) }} data-testid="highlights-ring">
            <div className="grid size-24 place-items-center rounded-full bg-[#fffaf2] text-center">
              <span className="font-serif text-2xl">{formatNumber(counts.total)}</span>
              <span className="-mt-3 text-xs text-sorvi-muted">{t("activityScreen.highlightsEvents")}</span>
            </div>
          </div>
          <ul className="grid grid-cols-2 gap-x-4 gap-y-1 text-sm">
            {(["cleanup", "export", "people", "memories"] as const).map((key) => (
              <li key={key} className="flex items-center gap-2">
                <span className="size-2.5 rounded-full" style={{ background: kRingColours[key] }} />
                {t(`activityScreen.legend${capitalised(key)}`)} <span className="tabular-nums text-sorvi-muted">{counts[key]}</span>
              </li>
            ))}
          </ul>
        </section>
        <section className="sorvi-panel flex flex-col gap-3 p-5" aria-label={t("activityScreen.reportsTitle")}>
          <h2 className="font-serif text-xl">{t("activityScreen.reportsTitle")}</h2>
          <p className="text-xs text-sorvi-muted">{t("activityScreen.reportsSubtitle")}</p>
          {manifests.length === 0 ? <p className="text-sm text-sorvi-muted">{t("activityScreen.reportsEmpty")}</p> : null}
          <ul className="flex flex-col gap-2">
            {manifests.slice(0, 4).map((m) => (
              <li key={m.id} className="flex items-center justify-between gap-2 text-sm">
                <span>
                  <span className="block font-semibold">{capitalised(t("activityScreen.reportLine", { action: actionName(m.action, t) }))}</span>
                  <span className="block text-xs text-sorvi-muted">{t("activityScreen.reportMeta", { count: formatNumber(m.fileCount), at: coreTimeText(m.createdAt, language) })}</span>
                </span>
                <span className="rounded-full bg-sorvi-elevated px-2 py-0.5 text-xs">
                  {t(m.partlyUndone ? "activityScreen.badgePartlyUndone" : m.undone ? "activityScreen.badgeUndone" : m.canUndo ? "activityScreen.badgeUndo" : "activityScreen.badgeDone")}
                </span>
              </li>
            ))}
          </ul>
          <button type="button" onClick={view.downloadJson} className="w-fit text-sm underline">
            {t("activityScreen.downloadJsonHint")}
          </button>
        </section>
        <section className="sorvi-panel flex flex-col gap-2 p-5 text-sm">
          <h2 className="font-serif text-xl">{t("activityScreen.tipsTitle")}</h2>
          <p className="text-sorvi-muted">{t("activityScreen.tipsBody")}</p>
          <button type="button" onClick={onRefresh} className="w-fit underline">
            {t("activityScreen.learnMore")}
          </button>
        </section>
      </div>
    </section>
  );
}
