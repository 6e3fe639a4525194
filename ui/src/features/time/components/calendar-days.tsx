import type { ReactNode } from "react";
import { cn } from "@/lib/cn";
import { useLanguage, useT } from "@/lib/i18n/i18n";
import { formatDay, formatNumber } from "@/lib/i18n/locale-format";
import { cellTint, monthCells, weekDays, type Bounds } from "../calendar-math";

// The counts the day cells show and what choosing a day does.
export interface DayCounts {
  byDay: Map<string, number>;
  // The range's busiest day, which the tints are measured against.
  largest: number;
  bounds: Bounds;
  selectedDate: string | null;
  onSelectDate: (day: string) => void;
}

const kWeekdayKeys = ["mo", "tu", "we", "th", "fr", "sa", "su"];

// A day that can be chosen when it has media within the library's span, tinted by its
// share of the busiest day.
function DayCell({ day, days, className, children }: { day: string; days: DayCounts; className?: string; children: ReactNode }) {
  const { byDay, largest, bounds, selectedDate } = days;
  const count = byDay.get(day) ?? 0;
  const tint = cellTint(count, largest, true);
  const selected = day === selectedDate;
  const disabled = count === 0 || (bounds.min !== null && day < bounds.min) || (bounds.max !== null && day > bounds.max);
  return (
    <button
      type="button"
      disabled={disabled}
      aria-pressed={selected}
      aria-label={`${day}: ${formatNumber(count)}`}
      onClick={() => days.onSelectDate(day)}
      className={cn("rounded-xl border text-sorvi-ink disabled:cursor-default disabled:opacity-45", selected ? "border-[#ef623f] ring-2 ring-[#ef623f]" : "border-sorvi-border/70", className)}
      style={{ backgroundColor: tint > 0 ? `color-mix(in srgb, var(--color-sorvi-accent) ${tint}%, white)` : undefined }}
    >
      {children}
    </button>
  );
}

// A month's days under the weekdays' names, Monday first.
export function MonthDays({ month, days }: { month: string; days: DayCounts }) {
  const t = useT();
  return (
    <div className="grid grid-cols-7 gap-1.5" role="grid" aria-label={month.slice(0, 7)}>
      {kWeekdayKeys.map((key) => (
        <span key={key} className="text-center text-xs font-semibold text-sorvi-muted">
          {t(`calendarWeekdays.${key}`)}
        </span>
      ))}
      {monthCells(month).map((day, i) =>
        day === null ? (
          <span key={`blank-${i}`} />
        ) : (
          <DayCell key={day} day={day} days={days}>
            <span className="flex aspect-square flex-col items-center justify-center">
              <span className="text-sm font-semibold">{Number(day.slice(8))}</span>
              {(days.byDay.get(day) ?? 0) > 0 ? <span className="text-[11px] tabular-nums">{days.byDay.get(day)}</span> : null}
            </span>
          </DayCell>
        ),
      )}
    </div>
  );
}

// A week's seven days in a row, or as the agenda's list.
export function WeekDays({ week, agenda, days }: { week: string; agenda: boolean; days: DayCounts }) {
  const language = useLanguage();
  const countOf = (day: string) => days.byDay.get(day) ?? 0;
  if (!agenda) {
    return (
      <div className="grid grid-cols-7 gap-1.5">
        {weekDays(week).map((day) => (
          <DayCell key={day} day={day} days={days}>
            <span className="flex flex-col items-center gap-0.5 py-3">
              <span className="text-[11px] text-sorvi-muted">{formatDay(day, { weekday: "short" }, language)}</span>
              <span className="text-lg font-semibold">{Number(day.slice(8))}</span>
              <span className="text-xs tabular-nums">{countOf(day) > 0 ? countOf(day) : ""}</span>
            </span>
          </DayCell>
        ))}
      </div>
    );
  }
  return (
    <ul className="flex flex-col gap-1.5">
      {weekDays(week).map((day) => (
        <li key={day}>
          <DayCell day={day} days={days} className="w-full">
            <span className="flex items-center justify-between px-3 py-2 text-sm">
              <span>{formatDay(day, { weekday: "long", month: "short", day: "numeric" }, language)}</span>
              <span className="tabular-nums">{countOf(day) > 0 ? countOf(day) : "—"}</span>
            </span>
          </DayCell>
        </li>
      ))}
    </ul>
  );
}
