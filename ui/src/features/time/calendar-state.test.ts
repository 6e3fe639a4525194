import { describe, expect, it } from "vitest";
import type { Bounds, CalendarView } from "./calendar-math";
import { calendarReducer, initialCalendar, type CalendarAction, type CalendarState } from "./calendar-state";

const bounds: Bounds = { min: "2019-03-10", max: "2024-06-20" };

function start(overrides: Partial<CalendarState> = {}): CalendarState {
  return { ...initialCalendar({ bounds, boundsVersion: 1, moveTo: null, today: "2026-12-15" }), ...overrides };
}

function run(state: CalendarState, ...actions: CalendarAction[]): CalendarState {
  return actions.reduce(calendarReducer, state);
}

const switchTo = (view: CalendarView): CalendarAction => ({ type: "switchView", view, bounds });

describe("the calendar's start", () => {
  it.each([
    ["the month handed in", { min: null, max: "2024-06-20" }, { month: "2021-02-17", nonce: 4 }, "2021-02-01", 4],
    ["the library's last month", { min: null, max: "2024-06-20" }, null, "2024-06-01", null],
    ["today's month without bounds", { min: null, max: null }, null, "2026-12-01", null],
  ])("shows %s", (_, startBounds, moveTo, month, nonce) => {
    const state = initialCalendar({ bounds: startBounds, boundsVersion: 1, moveTo, today: "2026-12-15" });
    expect(state.view).toBe("month");
    expect(state.anchors.month).toBe(month);
    expect(state.anchors.year).toBe(Number(month.slice(0, 4)));
    expect(state.moveNonce).toBe(nonce);
  });
});

describe("switching views carries the place over", () => {
  it.each<[string, CalendarAction[], CalendarView, { month: string; week: string; year: number }]>([
    ["month to week: the week of the month's 15th", [switchTo("week")], "week", { month: "2024-06-01", week: "2024-06-10", year: 2024 }],
    ["week stepped back to month: the week's month", [switchTo("agenda"), { type: "stepWeek", step: -3, bounds }, switchTo("month")], "month", { month: "2024-05-01", week: "2024-05-20", year: 2024 }],
    ["year stepped back to month: that year's same month", [switchTo("year"), { type: "stepYear", step: -2, bounds }, switchTo("month")], "month", { month: "2022-06-01", week: "2024-06-10", year: 2022 }],
    ["year to week: the week of that year's month's 15th", [switchTo("year"), { type: "stepYear", step: -1, bounds }, switchTo("week")], "week", { month: "2024-06-01", week: "2023-06-12", year: 2023 }],
    // The year view goes by the month view's month, not by the week last stepped to.
    ["week to year: the month's year", [switchTo("week"), { type: "stepWeek", step: -30, bounds }, switchTo("year")], "year", { month: "2024-06-01", week: "2023-11-13", year: 2024 }],
  ])("%s", (_, actions, view, anchors) => {
    const state = run(start(), ...actions);
    expect(state.view).toBe(view);
    expect(state.anchors).toEqual(anchors);
  });

  it("keeps the state itself when the view is already shown", () => {
    const state = start();
    expect(calendarReducer(state, switchTo("month"))).toBe(state);
  });

  it("clamps a year's month outside the library into it", () => {
    const state = run(start({ anchors: { month: "2024-01-01", week: "2024-01-15", year: 2024 } }), switchTo("year"), { type: "stepYear", step: -5, bounds }, switchTo("month"));
    expect(state.anchors.year).toBe(2019);
    expect(state.anchors.month).toBe("2019-03-01");
  });
});

describe("moving the calendar", () => {
  it("shows a month clamped into the library and its week and year with it", () => {
    expect(run(start(), { type: "showMonth", month: "2030-02-11", bounds }).anchors).toEqual({ month: "2024-06-01", week: "2024-06-10", year: 2024 });
    expect(run(start(), { type: "pickMonth", year: 2020, month: 2, bounds }, { type: "togglePicker" }).anchors.month).toBe("2020-02-01");
  });

  it("closes the picker with the month picked", () => {
    const open = run(start(), { type: "togglePicker" });
    expect(open.pickerOpen).toBe(true);
    expect(run(open, { type: "pickMonth", year: 2020, month: 2, bounds }).pickerOpen).toBe(false);
  });

  it("opens a month from the year's bars in the month view", () => {
    const state = run(start(), switchTo("year"), { type: "stepYear", step: -1, bounds }, { type: "openMonth", month: "2023-09-01" });
    expect(state.view).toBe("month");
    expect(state.anchors.month).toBe("2023-09-01");
    expect(state.anchors.week).toBe("2023-09-11");
  });

  it("follows each month handed in once", () => {
    const moved = run(start(), { type: "moveRequested", month: "2021-07-04", nonce: 1, bounds });
    expect(moved.anchors.month).toBe("2021-07-01");
    const strolled = run(moved, { type: "showMonth", month: "2022-01-01", bounds });
    expect(calendarReducer(strolled, { type: "moveRequested", month: "2021-07-04", nonce: 1, bounds })).toBe(strolled);
    expect(run(strolled, { type: "moveRequested", month: "2021-07-04", nonce: 2, bounds }).anchors.month).toBe("2021-07-01");
  });

  it("moves to the last day of each new load of the bounds, and stays without one", () => {
    const away = run(start(), switchTo("week"), { type: "stepWeek", step: -10, bounds });
    expect(calendarReducer(away, { type: "boundsLoaded", version: 1, max: "2024-06-20" })).toBe(away);
    // 2025-01-01 is a Wednesday: the week starts in the year before.
    const reloaded = run(away, { type: "boundsLoaded", version: 2, max: "2025-01-01" });
    expect(reloaded.anchors).toEqual({ month: "2025-01-01", week: "2024-12-30", year: 2025 });
    expect(reloaded.view).toBe("week");
    const emptied = run(reloaded, { type: "boundsLoaded", version: 3, max: null });
    expect(emptied.anchors).toEqual(reloaded.anchors);
    expect(emptied.boundsSeen).toEqual({ version: 3, max: null });
  });
});
