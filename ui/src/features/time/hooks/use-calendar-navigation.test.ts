import { act, renderHook } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { Bounds } from "../calendar-math";
import { useCalendarNavigation, type CalendarNavigationOptions } from "./use-calendar-navigation";

const bounds: Bounds = { min: "2019-03-10", max: "2024-06-20" };

function mount(initial: Partial<CalendarNavigationOptions> = {}) {
  const onBrowse = vi.fn();
  const initialProps: CalendarNavigationOptions = { bounds, boundsVersion: 1, moveTo: null, onBrowse, ...initial };
  const hook = renderHook((options: CalendarNavigationOptions) => useCalendarNavigation(options), { initialProps });
  return { ...hook, onBrowse, initialProps };
}

describe("the calendar's navigation", () => {
  it("reports the period shown as the view and place change", () => {
    const { result, onBrowse } = mount();
    act(() => result.current.switchView("year"));
    act(() => result.current.stepYear(-1));
    act(() => result.current.switchView("agenda"));
    expect(onBrowse.mock.calls.map(([period]) => period)).toEqual([
      { scope: "month", monthKey: "2024-06" },
      { scope: "year", year: 2024 },
      { scope: "year", year: 2023 },
      { scope: "day" },
    ]);
  });

  // The screen hands in a fresh bounds object on every render; that alone must not
  // send the calendar back to a month it was asked for earlier.
  it("follows a month handed in once, and again only for a new request", () => {
    const { result, rerender, initialProps } = mount();
    const moveTo = { month: "2020-05-09", nonce: 1 };
    rerender({ ...initialProps, moveTo });
    expect(result.current.anchors.month).toBe("2020-05-01");
    act(() => result.current.showMonth("2022-02-01"));
    rerender({ ...initialProps, moveTo, bounds: { ...bounds } });
    expect(result.current.anchors.month).toBe("2022-02-01");
    rerender({ ...initialProps, moveTo: { month: "2030-01-01", nonce: 2 } });
    expect(result.current.anchors.month).toBe("2024-06-01");
  });

  // The time screen lists nothing until the bounds first answer, then follows the
  // calendar: moved only after that render, it reported today's month first, which was
  // read and thrown away for the newest one.
  it("reports the newest month, never the one it stood on, in the render the first bounds come with", () => {
    const { rerender, initialProps } = mount({ bounds: { min: null, max: null }, boundsVersion: 0, onBrowse: () => undefined });
    const following = vi.fn();
    rerender({ ...initialProps, bounds, boundsVersion: 1, onBrowse: following });
    expect(following.mock.calls).toEqual([[{ scope: "month", monthKey: "2024-06" }]]);
  });

  it("moves to the library's last day when the bounds load again", () => {
    const { result, rerender, initialProps } = mount();
    act(() => result.current.showMonth("2020-01-01"));
    rerender({ ...initialProps, bounds: { ...bounds } });
    expect(result.current.anchors.month).toBe("2020-01-01");
    rerender({ ...initialProps, boundsVersion: 2 });
    expect(result.current.anchors).toEqual({ month: "2024-06-01", week: "2024-06-17", year: 2024 });
  });
});
