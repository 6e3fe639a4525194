import { act, renderHook } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { useYearRange } from "./use-year-range";

const taken = (...years: number[]) => years;

describe("the explorer's year range", () => {
  it("is every year until narrowed, and stays narrowed while the first and last years stay", () => {
    const { result, rerender } = renderHook(({ items }) => useYearRange(items), { initialProps: { items: taken(2015, 2019, 2021) } });
    expect(result.current.years).toEqual([2015, 2019, 2021]);
    expect(result.current.range).toEqual([2015, 2021]);
    act(() => result.current.chooseRange([2019, 2021]));
    const narrowed = result.current.range;
    rerender({ items: taken(2015, 2017, 2019, 2021) });
    expect(result.current.range).toBe(narrowed);
    expect(result.current.range).toEqual([2019, 2021]);
  });

  it.each([
    ["a newer last year", taken(2015, 2019, 2024), [2015, 2024]],
    ["an older first year", taken(2010, 2019, 2021), [2010, 2021]],
    ["no capture years", taken(), null],
  ])("starts over with %s", (_, items: number[], range) => {
    const { result, rerender } = renderHook(({ items }) => useYearRange(items), { initialProps: { items: taken(2015, 2019, 2021) } });
    act(() => result.current.chooseRange([2019, 2019]));
    rerender({ items });
    expect(result.current.range).toEqual(range);
  });

  // Lists worked out from the range would be worked out again on every render.
  it("keeps the range's identity across renders", () => {
    const items = taken(2015, 2021);
    const { result, rerender } = renderHook(() => useYearRange(items));
    const first = result.current.range;
    rerender();
    expect(result.current.range).toBe(first);
  });
});
