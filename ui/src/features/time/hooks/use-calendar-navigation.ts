import { useEffect, useReducer } from "react";
import type { Bounds, CalendarView } from "../calendar-math";
import { calendarReducer, initialCalendar, type CalendarState } from "../calendar-state";
import type { BrowsePeriod } from "../time-figures";

export interface CalendarNavigationOptions {
  bounds: Bounds;
  boundsVersion: number;
  // A month another part of the screen asks to show; each new nonce moves there.
  moveTo: { month: string; nonce: number } | null;
  // Told which period the calendar shows, for the list beside it.
  onBrowse: (period: BrowsePeriod) => void;
}

export interface CalendarNavigation extends CalendarState {
  showMonth: (month: string) => void;
  pickMonth: (year: number, month: number) => void;
  togglePicker: () => void;
  stepWeek: (step: number) => void;
  stepYear: (step: number) => void;
  switchView: (view: CalendarView) => void;
  openMonth: (month: string) => void;
}

function todayText(): string {
  const now = new Date();
  return `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, "0")}-${String(now.getDate()).padStart(2, "0")}`;
}

// The calendar's place and view, following the months handed in and each new load of
// the library's bounds, and reporting the period shown.
export function useCalendarNavigation({ bounds, boundsVersion, moveTo, onBrowse }: CalendarNavigationOptions): CalendarNavigation {
  const [state, dispatch] = useReducer(calendarReducer, { bounds, boundsVersion, moveTo, today: todayText() }, initialCalendar);
  const { min, max } = bounds;

  // Both actions are ignored by the reducer when their request was already followed.
  useEffect(() => {
    if (moveTo) dispatch({ type: "moveRequested", month: moveTo.month, nonce: moveTo.nonce, bounds: { min, max } });
  }, [moveTo, min, max]);
  // New bounds move the calendar in the render that brings them, so the period reported
  // below is never the one it stood on before them.
  if (state.boundsSeen.version !== boundsVersion || state.boundsSeen.max !== max) {
    dispatch({ type: "boundsLoaded", version: boundsVersion, max });
  }

  const { view } = state;
  const { month, year } = state.anchors;
  useEffect(() => {
    if (view === "year") onBrowse({ scope: "year", year });
    else if (view === "month") onBrowse({ scope: "month", monthKey: month.slice(0, 7) });
    else onBrowse({ scope: "day" });
  }, [view, month, year, onBrowse]);

  return {
    ...state,
    showMonth: (next) => dispatch({ type: "showMonth", month: next, bounds }),
    pickMonth: (y, m) => dispatch({ type: "pickMonth", year: y, month: m, bounds }),
    togglePicker: () => dispatch({ type: "togglePicker" }),
    stepWeek: (step) => dispatch({ type: "stepWeek", step, bounds }),
    stepYear: (step) => dispatch({ type: "stepYear", step, bounds }),
    switchView: (next) => dispatch({ type: "switchView", view: next, bounds }),
    openMonth: (opened) => dispatch({ type: "openMonth", month: opened }),
  };
}
