import { ChevronLeft, ChevronRight } from "lucide-react";
import { useMemo } from "react";
import { cn } from "@/lib/cn";
import { useLanguage, useT } from "@/lib/i18n/i18n";
import type { MediaFilter } from "@/types/records";
import {
  countedRange,
  countsByDay,
  exportRange,
  monthStart,
  monthTotals,
  weekDays,
  yearOf,
  addMonths,
  type Bounds,
  type CalendarView,
} from "../calendar-math";
import { useCalendarNavigation } from "../hooks/use-calendar-navigation";
import { useRangeCounts } from "../hooks/use-range-counts";
import type { BrowsePeriod } from "../time-figures";
import { MonthDays, WeekDays, type DayCounts } from "./calendar-days";
import { MonthYearPicker } from "./month-year-picker";
import { YearBars } from "./year-bars";
import { formatDay, formatNumber } from "@/lib/i18n/locale-format";
import { shortDate } from "@/lib/short-date";

export interface CalendarPanelProps {
  bounds: Bounds;
  boundsVersion: number;
  filter: MediaFilter;
  useMtimeFallback: boolean;
  onUseMtimeFallbackChange: (value: boolean) => void;
  selectedDate: string | null;
  onSelectDate: (day: string) => void;
  // A month another part of the screen asks to show; each new nonce moves there.
  moveTo: { month: string; nonce: number } | null;
  onBrowse: (period: BrowsePeriod) => void;
  onExportRange: (range: { capturedAfter: string; capturedBefore: string }) => void;
  // A library filter applies to the counts (the screen says which).
  filtered: boolean;
  // Items of the filter without a capture date from their metadata; null while unknown.
  undatedCount: number | null;
}

const kViews: CalendarView[] = ["year", "month", "week", "agenda"];

// The calendar: a month, week, agenda or year of per-day counts within the library's
// span, reporting which period the left column should list.
export function CalendarPanel(props: CalendarPanelProps) {
  const t = useT();
  const language = useLanguage();
  const { bounds } = props;
  const calendar = useCalendarNavigation({ bounds, boundsVersion: props.boundsVersion, moveTo: props.moveTo, onBrowse: props.onBrowse });
  const { view, anchors, pickerOpen } = calendar;
  const { month, week, year } = anchors;

  const range = countedRange(view, anchors);
  const { counts, loading } = useRangeCounts(range, props.filter, props.useMtimeFallback);
  const byDay = useMemo(() => countsByDay(counts), [counts]);
  const largest = Math.max(0, ...byDay.values());
  const total = counts.reduce((sum, c) => sum + c.count, 0);

  const exported = exportRange(view, anchors, props.selectedDate, bounds);
  const summary = view === "agenda" ? t("calendar.tapDayStrip") : total === 0 ? t("calendar.noItems") : t(view === "week" ? "calendar.thisWeek" : "calendar.inRange", { count: formatNumber(total) });

  const days: DayCounts = { byDay, largest, bounds, selectedDate: props.selectedDate, onSelectDate: props.onSelectDate };

  const navButton = "rounded-full border border-sorvi-border bg-white p-1.5 disabled:opacity-40";
  return (
    <section className="flex flex-col gap-4" aria-label={t("time.modeCalendar")}>
      <div className="flex flex-wrap items-center justify-between gap-3">
        <div className="flex gap-1 rounded-2xl bg-white/70 p-1" role="group">
          {kViews.map((v) => (
            <button
              key={v}
              type="button"
              aria-pressed={view === v}
              onClick={() => calendar.switchView(v)}
              className={cn("rounded-xl px-3 py-1.5 text-sm", view === v ? "bg-[#ffe7d8] font-semibold text-[#ef623f]" : "text-sorvi-ink")}
            >
              {t(`calendar.${v}`)}
            </button>
          ))}
        </div>
        <p className="text-sm text-sorvi-muted" aria-live="polite">
          {loading ? t("calendar.loading") : summary}
        </p>
      </div>

      {view === "month" ? (
        <div className="flex flex-col gap-3">
          <div className="relative flex items-center justify-between">
            <button type="button" aria-label={t("calendar.prevMonth")} disabled={bounds.min !== null && month <= monthStart(bounds.min)} onClick={() => calendar.showMonth(addMonths(month, -1))} className={navButton}>
              <ChevronLeft className="size-4 rtl:rotate-180" aria-hidden />
            </button>
            <button type="button" aria-label={t("calendar.openDatePicker")} aria-expanded={pickerOpen} onClick={calendar.togglePicker} className="font-serif text-xl text-sorvi-ink hover:underline">
              {formatDay(month, { month: "long", year: "numeric" }, language)}
            </button>
            <button type="button" aria-label={t("calendar.nextMonth")} disabled={bounds.max !== null && month >= monthStart(bounds.max)} onClick={() => calendar.showMonth(addMonths(month, 1))} className={navButton}>
              <ChevronRight className="size-4 rtl:rotate-180" aria-hidden />
            </button>
            {pickerOpen ? (
              <div className="absolute left-1/2 top-full z-20 mt-2 -translate-x-1/2">
                <MonthYearPicker
                  month={month}
                  bounds={bounds}
                  onPick={calendar.pickMonth}
                />
              </div>
            ) : null}
          </div>
          <MonthDays month={month} days={days} />
        </div>
      ) : null}

      {view === "week" || view === "agenda" ? (
        <div className="flex flex-col gap-3">
          <div className="flex items-center justify-between">
            <button type="button" aria-label={t("calendar.prevWeek")} onClick={() => calendar.stepWeek(-1)} className={navButton}>
              <ChevronLeft className="size-4 rtl:rotate-180" aria-hidden />
            </button>
            <h3 className="font-serif text-lg text-sorvi-ink">
              {shortDate(week, language, { year: false })} –{" "}
              {shortDate(weekDays(week)[6], language)}
            </h3>
            <button type="button" aria-label={t("calendar.nextWeek")} onClick={() => calendar.stepWeek(1)} className={navButton}>
              <ChevronRight className="size-4 rtl:rotate-180" aria-hidden />
            </button>
          </div>
          <WeekDays week={week} agenda={view === "agenda"} days={days} />
        </div>
      ) : null}

      {view === "year" ? (
        <div className="flex flex-col gap-3">
          <div className="flex items-center justify-between">
            <button type="button" aria-label={t("time.prevYear")} disabled={bounds.min !== null && year <= yearOf(bounds.min)} onClick={() => calendar.stepYear(-1)} className={navButton}>
              <ChevronLeft className="size-4 rtl:rotate-180" aria-hidden />
            </button>
            <h3 className="font-serif text-xl text-sorvi-ink">{year}</h3>
            <button type="button" aria-label={t("time.nextYear")} disabled={bounds.max !== null && year >= yearOf(bounds.max)} onClick={() => calendar.stepYear(1)} className={navButton}>
              <ChevronRight className="size-4 rtl:rotate-180" aria-hidden />
            </button>
          </div>
          <YearBars
            year={year}
            totals={monthTotals(counts)}
            onOpenMonth={(opened) => {
              props.onSelectDate(opened);
              calendar.openMonth(opened);
            }}
          />
        </div>
      ) : null}

      <div className="flex flex-col gap-1">
        <label className="flex items-center gap-2 text-sm text-sorvi-ink">
          <input type="checkbox" checked={props.useMtimeFallback} onChange={(event) => props.onUseMtimeFallbackChange(event.target.checked)} />
          {t("calendar.useMtime")}
        </label>
        {props.undatedCount ? (
          <p className="text-xs text-sorvi-muted" data-testid="calendar-undated">
            {t(props.useMtimeFallback ? "calendar.undatedByFileDate" : "calendar.undatedLeftOut", { count: props.undatedCount })}
          </p>
        ) : null}
      </div>
      <footer className="flex flex-wrap items-end justify-between gap-3 text-xs text-sorvi-muted">
        <div className="flex flex-col gap-0.5">
          {props.filtered ? null : <span>{t("calendar.footerDescription")}</span>}
          {bounds.min && bounds.max ? <span>{t("calendar.librarySpan", { min: shortDate(bounds.min, language), max: shortDate(bounds.max, language) })}</span> : null}
          {props.selectedDate ? <span>{t("calendar.selectedDate", { date: shortDate(props.selectedDate, language) })}</span> : null}
        </div>
        <button
          type="button"
          title={t("calendar.exportAria")}
          aria-label={t("calendar.exportAria")}
          disabled={exported === null}
          onClick={() => exported && props.onExportRange(exported)}
          className="rounded-2xl border border-sorvi-border bg-white px-3 py-2 text-sm font-semibold text-sorvi-ink disabled:opacity-50"
        >
          {t("calendar.export")}
        </button>
      </footer>
    </section>
  );
}
