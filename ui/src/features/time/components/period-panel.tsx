import { Sparkles } from "lucide-react";
import { useState } from "react";
import { MemoryCapsule } from "@/components/memory-capsule/memory-capsule";
import { MonthGrid } from "@/components/media-grid/month-grid";
import { SortSelect } from "@/components/sort-select";
import { cn } from "@/lib/cn";
import { useLanguage, useT } from "@/lib/i18n/i18n";
import type { MediaItem } from "@/types/records";
import { periodDays, periodTitle, type PeriodState } from "../time-figures";
import type { TimeScreenProps } from "./time-screen-props";
import { formatNumber } from "@/lib/i18n/locale-format";

// What the time screen hands down as it has it, and the period and selection it adds.
export interface PeriodPanelProps
  extends Pick<
    TimeScreenProps,
    | "periodList"
    | "selected"
    | "setSelected"
    | "openBrowsed"
    | "loadCapsuleItems"
    | "people"
    | "onMediaItemUpdated"
    | "onProtectedToggle"
    | "sortBy"
    | "sortAsc"
    | "setSort"
    | "onOpenLibraryWithFilter"
    | "onSelectAll"
    | "onExportSelection"
  > {
  period: PeriodState;
  onDayView: () => void;
  selectedIds: number[];
  toggleSelectedId: (id: number) => void;
  clearSelectedIds: () => void;
}


// The left column: the listed period's media in a month grid, with the capsule, the
// library shortcut and selection for export.
export function PeriodPanel(props: PeriodPanelProps) {
  const t = useT();
  const language = useLanguage();
  const { period, periodList } = props;
  const [selecting, setSelecting] = useState(false);
  // The capsule's moments, loaded when it opens; null while it is closed.
  const [capsuleItems, setCapsuleItems] = useState<MediaItem[] | null>(null);
  const days = periodDays(period);
  const title = periodTitle(period, language);
  const total = periodList?.total ?? 0;
  const hasMedia = days !== null && total > 0;
  const scopeKey = period.scope === "month" ? "time.scopeMonth" : period.scope === "year" ? "time.scopeYear" : "time.scopeDay";
  const button = "rounded-2xl border border-sorvi-border bg-white px-3 py-1.5 text-sm font-semibold disabled:opacity-50";
  return (
    <section className="flex min-h-0 flex-col gap-3" aria-label={title ?? t("time.pickADate")}>
      <div className="flex flex-wrap items-center gap-2">
        <span className="rounded-full bg-[#ffe7d8] px-2.5 py-0.5 text-xs font-semibold text-[#c94f37]">{t(scopeKey)}</span>
        {period.scope !== "day" ? (
          <button type="button" onClick={props.onDayView} className="text-xs font-semibold text-[#ef623f] hover:underline">
            {t("time.backToDay")}
          </button>
        ) : null}
      </div>
      <div>
        <h2 className="font-serif text-2xl text-sorvi-ink">{title ?? t("time.pickADate")}</h2>
        <p className="text-sm text-sorvi-muted">{days ? t("time.itemsCount", { count: total }) : t("time.emptyPickHint")}</p>
      </div>
      <div className="flex flex-wrap items-center gap-2">
        <SortSelect label={t("time.sortLabel")} sortBy={props.sortBy} sortAsc={props.sortAsc} setSort={props.setSort} />
        <button
          type="button"
          disabled={!hasMedia}
          onClick={() => void props.loadCapsuleItems().then(setCapsuleItems, () => undefined)}
          className={cn(button, "flex items-center gap-1.5")}
        >
          <Sparkles className="size-4 text-[#ef623f]" aria-hidden />
          {t("time.openCapsule")}
        </button>
        <button
          type="button"
          disabled={!days}
          onClick={() => days && props.onOpenLibraryWithFilter({ capturedAfter: days.first, capturedBefore: days.last })}
          className={button}
        >
          {t("time.openInLibrary")}
        </button>
      </div>
      <div className="flex flex-wrap items-center gap-2">
        <button type="button" disabled={!hasMedia} aria-pressed={selecting} onClick={() => setSelecting((s) => !s)} className={button}>
          {selecting ? t("exportScreen.doneSelecting") : t("exportScreen.selectForExport")}
        </button>
        {selecting ? (
          <>
            <button
              type="button"
              onClick={props.onSelectAll}
              className={button}
            >
              {t("time.selectAllInView")}
            </button>
            {props.selectedIds.length > 0 ? (
              <button type="button" onClick={props.clearSelectedIds} className={button}>
                {t("exportScreen.clearSelection", { count: props.selectedIds.length })}
              </button>
            ) : null}
            <button type="button" disabled={props.selectedIds.length === 0} onClick={props.onExportSelection} className="sorvi-cta rounded-2xl px-3 py-1.5 text-sm font-semibold disabled:opacity-50">
              {t("time.exportSelection")} ({formatNumber(props.selectedIds.length)})
            </button>
          </>
        ) : null}
      </div>
      {!days ? (
        <p className="sorvi-glass rounded-3xl p-5 text-sm text-sorvi-muted">{t("time.panelEmptyNoSelection")}</p>
      ) : !periodList ? null : total === 0 ? (
        <div className="sorvi-glass rounded-3xl p-5">
          <p className="font-serif text-lg text-sorvi-ink">{t("time.panelEmptyNoMedia")}</p>
          <p className="text-sm text-sorvi-muted">{t("time.panelEmptyNoMediaHint")}</p>
        </div>
      ) : (
        <MonthGrid
          source={periodList.source}
          currentId={props.selected?.id ?? null}
          onCurrentChange={props.setSelected}
          onOpen={(_item, position) => props.openBrowsed(periodList.source, position)}
          openOnClick
          selectionMode={selecting}
          selectedIds={props.selectedIds}
          onToggleSelected={props.toggleSelectedId}
          onProtectedToggle={props.onProtectedToggle}
        />
      )}
      <MemoryCapsule
        open={capsuleItems !== null && capsuleItems.length > 0}
        onClose={() => setCapsuleItems(null)}
        placeLabel={title ?? t("time.memoryCapsuleFallback")}
        items={capsuleItems ?? []}
        badgeVariant="moment"
        onMediaUpdated={props.onMediaItemUpdated}
        people={props.people}
        onProtectedToggle={props.onProtectedToggle}
      />
    </section>
  );
}
