import { useCallback, useRef, useState } from "react";
import { cn } from "@/lib/cn";
import { useT } from "@/lib/i18n/i18n";
import { core } from "@/platform";
import { addMonths, firstDayWithMedia, type Bounds } from "../calendar-math";
import { useUndatedCount } from "../hooks/use-undated-count";
import type { BrowsePeriod } from "../time-figures";
import { CalendarPanel } from "./calendar-panel";
import { OverviewMode } from "./overview-mode";
import { PeriodPanel } from "./period-panel";
import type { TimeScreenProps } from "./time-screen-props";
import { TimelineMode } from "./timeline-mode";

type Mode = "calendar" | "timeline" | "overview";
const kModes: { mode: Mode; key: string }[] = [
  { mode: "calendar", key: "time.modeCalendar" },
  { mode: "timeline", key: "time.modeTimeline" },
  { mode: "overview", key: "time.modeOverview" },
];

const samePeriod = (a: BrowsePeriod | null, b: BrowsePeriod) =>
  a !== null && a.scope === b.scope && (a.monthKey ?? null) === (b.monthKey ?? null) && (a.year ?? null) === (b.year ?? null);

const ignoreBrowse = () => undefined;

// Time: the library by date. The right column is a calendar, a timeline of months or a
// year overview; the left column lists the chosen day, month or year.
export function TimeScreen(props: TimeScreenProps) {
  const t = useT();
  const [mode, setMode] = useState<Mode>("calendar");
  const [moveTo, setMoveTo] = useState<{ month: string; nonce: number } | null>(null);
  const bounds: Bounds = { min: props.libraryMinYmd, max: props.libraryMaxYmd };
  const { setTimeBrowse, calendarFilter, useMtimeFallback, onCalendarSelectedDateChange } = props;
  const undatedCount = useUndatedCount(calendarFilter);

  const lastReport = useRef<BrowsePeriod | null>(null);
  const browse = useCallback(
    (period: BrowsePeriod) => {
      if (samePeriod(lastReport.current, period)) return;
      lastReport.current = period;
      setTimeBrowse(period);
    },
    [setTimeBrowse],
  );

  // Until the library's bounds first answer, the calendar stands on today's month: the
  // list follows it only from then on, not reading a month only to replace it with the
  // newest one.
  const calendarBrowse = props.boundsVersion > 0 ? browse : ignoreBrowse;

  const moveCalendar = (month: string) => setMoveTo((before) => ({ month, nonce: (before?.nonce ?? 0) + 1 }));

  // The month's first day with media, from one counts query; null when it has none or
  // the query fails.
  const firstDayOf = async (month: string): Promise<string | null> => {
    const counts = await core
      .getCalendarRangeCounts({ start: month, endExclusive: addMonths(month, 1), filter: calendarFilter, useMtimeFallback })
      .catch(() => []);
    return firstDayWithMedia(counts);
  };

  const pickDay = async (month: string, day: string | null) => {
    const chosen = day ?? (await firstDayOf(month));
    if (!chosen) return;
    browse({ scope: "day" });
    moveCalendar(month);
    onCalendarSelectedDateChange(chosen);
  };

  const openMonthInCalendar = async (month: string) => {
    setMode("calendar");
    moveCalendar(month);
    browse({ scope: "month", monthKey: month.slice(0, 7) });
    onCalendarSelectedDateChange((await firstDayOf(month)) ?? month);
  };

  const period = { scope: props.timeBrowseScope, monthKey: props.timeMonthKey, year: props.timeBrowseYear, selectedDate: props.calendarSelectedDate };
  return (
    <section className="flex min-h-0 flex-1 flex-col gap-5 p-8" aria-label={t("home.timeScreenTitle")}>
      <header>
        <p className="text-xs font-semibold uppercase tracking-[0.18em] text-[#ef623f]">{t("time.heroKicker")}</p>
        <h1 className="font-serif text-3xl text-sorvi-ink">{t("home.timeScreenTitle")}</h1>
        <p className="mt-1 max-w-3xl text-sm text-sorvi-muted">{t("home.timeScreenSubtitle")}</p>
      </header>
      {/* The mode column narrows in small windows so the period's photos keep room beside it. */}
      <div className="flex min-h-0 flex-1 gap-6">
        <div className="flex min-h-0 min-w-0 flex-1 flex-col overflow-y-auto pe-2" data-testid="time-period-scroll">
          <PeriodPanel
            period={period}
            periodList={props.periodList}
            selected={props.selected}
            setSelected={props.setSelected}
            openBrowsed={props.openBrowsed}
            loadCapsuleItems={props.loadCapsuleItems}
            people={props.people}
            onMediaItemUpdated={props.onMediaItemUpdated}
            onProtectedToggle={props.onProtectedToggle}
            sortBy={props.sortBy}
            sortAsc={props.sortAsc}
            setSort={props.setSort}
            onDayView={() => browse({ scope: "day" })}
            onOpenLibraryWithFilter={props.onOpenLibraryWithFilter}
            selectedIds={props.librarySelectedIds}
            toggleSelectedId={props.toggleLibrarySelectedId}
            clearSelectedIds={props.clearLibrarySelectedIds}
            onSelectAll={props.onSelectAll}
            onExportSelection={props.onExportSelection}
          />
        </div>
        <div className="flex min-h-0 w-[clamp(340px,50%,460px)] shrink-0 flex-col gap-4 overflow-y-auto rounded-3xl sorvi-glass p-5" data-testid="time-mode-scroll">
          {props.filterNote !== null ? (
            <div role="status" className="flex flex-wrap items-center justify-between gap-2 rounded-2xl bg-[#fff4ec] px-3 py-2 text-sm text-sorvi-ink" data-testid="time-filter-note">
              <span>{t("calendar.filterApplies", { filter: props.filterNote })}</span>
              <button type="button" onClick={props.onShowWholeLibrary} className="font-semibold text-sorvi-accent-strong hover:underline">
                {t("calendar.showWholeLibrary")}
              </button>
            </div>
          ) : null}
          <div className="flex gap-1 self-start rounded-2xl bg-white/70 p-1" role="group" aria-label={t("home.timeScreenTitle")}>
            {kModes.map((entry) => (
              <button
                key={entry.mode}
                type="button"
                aria-pressed={mode === entry.mode}
                onClick={() => setMode(entry.mode)}
                className={cn("rounded-xl px-3 py-1.5 text-sm", mode === entry.mode ? "bg-[#ffe7d8] font-semibold text-[#ef623f]" : "text-sorvi-ink")}
              >
                {t(entry.key)}
              </button>
            ))}
          </div>
          {mode === "calendar" ? (
            <CalendarPanel
              bounds={bounds}
              boundsVersion={props.boundsVersion}
              filter={calendarFilter}
              useMtimeFallback={useMtimeFallback}
              onUseMtimeFallbackChange={props.onUseMtimeFallbackChange}
              selectedDate={props.calendarSelectedDate}
              onSelectDate={onCalendarSelectedDateChange}
              moveTo={moveTo}
              onBrowse={calendarBrowse}
              onExportRange={props.onExportCalendarRange}
              filtered={props.filterNote !== null}
              undatedCount={undatedCount}
            />
          ) : mode === "timeline" ? (
            <TimelineMode
              bounds={bounds}
              filter={calendarFilter}
              useMtimeFallback={useMtimeFallback}
              onFullMonth={(monthKey) => {
                lastReport.current = { scope: "month", monthKey };
                if (props.timeBrowseScope === "month" && props.timeMonthKey === monthKey) props.refreshLibrary();
                else setTimeBrowse({ scope: "month", monthKey });
              }}
              onPickDay={(month, day) => void pickDay(month, day)}
            />
          ) : (
            <OverviewMode bounds={bounds} filter={calendarFilter} useMtimeFallback={useMtimeFallback} onOpenMonth={(month) => void openMonthInCalendar(month)} />
          )}
        </div>
      </div>
    </section>
  );
}
