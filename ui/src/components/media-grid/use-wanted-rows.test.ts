import { renderHook } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { MediaSource } from "@/lib/media-source";
import { layoutMonths, rowsBetween } from "@/lib/month-layout";
import { useWantedRows } from "./use-wanted-rows";

// June's 12 items in three rows (50 + 110 * 3 = 380 pixels), then May's 10 in two.
const layout = layoutMonths(
  [
    { key: "2024-06", count: 12 },
    { key: "2024-05", count: 10 },
  ],
  { columns: 5, rowHeight: 100, headingHeight: 50, gap: 10 },
);
const fakeSource = () => ({ want: vi.fn() }) as unknown as MediaSource & { want: ReturnType<typeof vi.fn> };

describe("asking the source for the rows drawn", () => {
  it("asks once per set of rows, with a month's rows as one range", () => {
    const source = fakeSource();
    const { rerender } = renderHook(({ from, to }) => useWantedRows(source, rowsBetween(layout, from, to)), { initialProps: { from: 100, to: 480 } });
    // Scrolling a few pixels lays the same rows out again.
    rerender({ from: 105, to: 485 });
    rerender({ from: 400, to: 500 });
    expect(source.want.mock.calls).toEqual([
      [
        [
          { month: 0, from: 0, to: 12 },
          { month: 1, from: 0, to: 5 },
        ],
      ],
      [[{ month: 1, from: 0, to: 5 }]],
    ]);
  });

  it("asks a new source for the same rows", () => {
    const first = fakeSource();
    const second = fakeSource();
    const rows = rowsBetween(layout, 0, 100);
    const { rerender } = renderHook(({ source }) => useWantedRows(source, rows), { initialProps: { source: first } });
    rerender({ source: second });
    expect(first.want).toHaveBeenCalledTimes(1);
    expect(second.want.mock.calls).toEqual([[[{ month: 0, from: 0, to: 5 }]]]);
  });
});
