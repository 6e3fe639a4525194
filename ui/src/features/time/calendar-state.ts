// What the calendar shows: the view and the month, week and year it stands on, as one
// state moved by actions. Each view keeps its own anchor, so leaving a view and coming
// back finds it where it was unless the move says otherwise.

import {
  clampMonth,
  clampYear,
  monthNumber,
  monthOf,
  monthStart,
  mondayOf,
  stepWeek,
  weekOfFifteenth,
  yearOf,
  type Bounds,
  type CalendarAnchors,
  type CalendarView,
} from "./calendar-math";

export interface CalendarState {
  view: CalendarView;
  anchors: CalendarAnchors;
  pickerOpen: boolean;
  // The outside requests already followed, so that each is followed once: the last
  // month handed in, and the last load of the library's bounds.
  moveNonce: number | null;
  boundsSeen: { version: number; max: string | null };
}

export type CalendarAction =
  | { type: "showMonth"; month: string; bounds: Bounds }
  | { type: "pickMonth"; year: number; month: number; bounds: Bounds }
  | { type: "togglePicker" }
  | { type: "stepWeek"; step: number; bounds: Bounds }
  | { type: "stepYear"; step: number; bounds: Bounds }
  | { type: "switchView"; view: CalendarView; bounds: Bounds }
  // A month opened from the year's bars, shown in the month view.
  | { type: "openMonth"; month: string }
  | { type: "moveRequested"; month: string; nonce: number; bounds: Bounds }
  | { type: "boundsLoaded"; version: number; max: string | null };

export interface CalendarStart {
  bounds: Bounds;
  boundsVersion: number;
  moveTo: { month: string; nonce: number } | null;
  today: string;
}

// The month asked for, else the library's last month, else today's; the requests
// already in hand count as followed.
export function initialCalendar({ bounds, boundsVersion, moveTo, today }: CalendarStart): CalendarState {
  const month = monthStart(moveTo?.month ?? bounds.max ?? today);
  return {
    view: "month",
    anchors: { month, week: weekOfFifteenth(month), year: yearOf(month) },
    pickerOpen: false,
    moveNonce: moveTo?.nonce ?? null,
    boundsSeen: { version: boundsVersion, max: bounds.max },
  };
}

function showMonth(state: CalendarState, next: string, bounds: Bounds): CalendarState {
  const month = clampMonth(monthStart(next), bounds);
  return { ...state, anchors: { month, week: weekOfFifteenth(month), year: yearOf(month) } };
}

// A view switch carries the place over: into a week, the week of the shown month's
// 15th; into a month, the year view's month or the week's month; into a year, the
// month's year.
function switchView(state: CalendarState, next: CalendarView, bounds: Bounds): CalendarState {
  const { view, anchors } = state;
  if (next === view) return state;
  let moved = anchors;
  if (next === "week" || next === "agenda") {
    if (view === "year") moved = { ...anchors, week: weekOfFifteenth(monthOf(anchors.year, monthNumber(anchors.month))) };
    else if (view === "month") moved = { ...anchors, week: weekOfFifteenth(anchors.month) };
  } else if (next === "month") {
    const target = clampMonth(view === "year" ? monthOf(anchors.year, monthNumber(anchors.month)) : monthStart(anchors.week), bounds);
    moved = { ...anchors, month: target, year: yearOf(target) };
  } else {
    moved = { ...anchors, year: clampYear(yearOf(anchors.month), bounds) };
  }
  return { ...state, view: next, anchors: moved };
}

export function calendarReducer(state: CalendarState, action: CalendarAction): CalendarState {
  switch (action.type) {
    case "showMonth":
      return showMonth(state, action.month, action.bounds);
    case "pickMonth":
      return { ...showMonth(state, monthOf(action.year, action.month), action.bounds), pickerOpen: false };
    case "togglePicker":
      return { ...state, pickerOpen: !state.pickerOpen };
    case "stepWeek":
      return { ...state, anchors: { ...state.anchors, week: stepWeek(state.anchors.week, action.step, action.bounds) } };
    case "stepYear":
      return { ...state, anchors: { ...state.anchors, year: clampYear(state.anchors.year + action.step, action.bounds) } };
    case "switchView":
      return switchView(state, action.view, action.bounds);
    case "openMonth":
      return { ...state, view: "month", anchors: { ...state.anchors, month: action.month, week: weekOfFifteenth(action.month) } };
    case "moveRequested":
      if (action.nonce === state.moveNonce) return state;
      return { ...showMonth(state, action.month, action.bounds), moveNonce: action.nonce };
    case "boundsLoaded": {
      const seen = state.boundsSeen;
      if (seen.version === action.version && seen.max === action.max) return state;
      const boundsSeen = { version: action.version, max: action.max };
      // Bounds without a last day leave the calendar where it is.
      if (!action.max) return { ...state, boundsSeen };
      const max = action.max;
      return { ...state, boundsSeen, anchors: { month: monthStart(max), week: mondayOf(max), year: yearOf(max) } };
    }
  }
}
