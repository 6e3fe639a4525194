import { renderHook } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { ListSource, type MediaSource } from "@/lib/media-source";
import { layoutMonths, type GridLayout } from "@/lib/month-layout";
import { useKeepInPlace } from "./use-keep-in-place";

// Rows of five, 110 pixels apart, under 50-pixel headings; the grid starts 100 pixels
// down its scroller.
const layoutOf = (june: number, may: number) =>
  layoutMonths(
    [
      { key: "2024-06", count: june },
      { key: "2024-05", count: may },
    ],
    { columns: 5, rowHeight: 100, headingHeight: 50, gap: 10 },
  );
const kGridTop = 100;

function keep(scrollTop: number, source: MediaSource, layout: GridLayout) {
  const scroller = { scrollTop } as HTMLElement;
  const lastTop = { current: scrollTop };
  const hook = renderHook(({ source, layout }) => useKeepInPlace(scroller, source, layout, kGridTop, lastTop), { initialProps: { source, layout } });
  return { scroller, lastTop, rerender: hook.rerender };
}

describe("keeping the rows in view in place", () => {
  // May's second row (at 270 + 50 + 110) is in view, 20 pixels into it.
  const inMay = kGridTop + 430 + 20;

  it("follows the row in view down when a month above it grows a row", () => {
    const source = new ListSource([]);
    const { scroller, lastTop, rerender } = keep(inMay, source, layoutOf(10, 10));
    rerender({ source, layout: layoutOf(12, 10) });
    expect(scroller.scrollTop).toBe(inMay + 110);
    expect(lastTop.current).toBe(inMay + 110);
  });

  it("starts a new source at the grid's top", () => {
    const { scroller, rerender } = keep(inMay, new ListSource([]), layoutOf(10, 10));
    rerender({ source: new ListSource([]), layout: layoutOf(10, 10) });
    expect(scroller.scrollTop).toBe(kGridTop);
  });

  // Several grids share one scroller; what arrives at the top of a grid whose top is in
  // view is meant to be seen.
  it.each([
    ["above the grid", kGridTop - 40],
    ["at its top", kGridTop],
    ["below it", kGridTop + 540 + 5],
  ])("leaves the view alone while its top is %s", (_, top) => {
    const { scroller, rerender } = keep(top, new ListSource([]), layoutOf(10, 10));
    rerender({ source: new ListSource([]), layout: layoutOf(40, 10) });
    expect(scroller.scrollTop).toBe(top);
  });
});
