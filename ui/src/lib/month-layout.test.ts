import { describe, expect, it } from "vitest";
import { anchorAt, heightOfAnchor, layoutMonths, locate, rowsBetween, topOfItem, type GridMetrics, type MonthSize } from "./month-layout";

// Rows of 100 px with 10 px gaps and 50 px headings, five cells to a row.
const metrics: GridMetrics = { columns: 5, rowHeight: 100, headingHeight: 50, gap: 10 };
const months: MonthSize[] = [
  { key: "2024-05", count: 6 },
  { key: "2023-01", count: 1 },
  { key: "0000-00", count: 12 },
];

// What the rows show, in a short form: a heading's month, or a row's first offset and
// its number of cells.
const shape = (from: number, to: number) =>
  rowsBetween(layoutMonths(months, metrics), from, to).map((row) => (row.kind === "heading" ? row.id : [row.month, row.first, row.count, row.top]));

describe("the month grid's layout", () => {
  it("stacks each month's heading and rows and knows the whole height", () => {
    const layout = layoutMonths(months, metrics);
    expect(layout.sections.map((s) => [s.key, s.rows, s.top, s.height, s.firstPosition])).toEqual([
      ["2024-05", 2, 0, 270, 0],
      ["2023-01", 1, 270, 160, 6],
      ["0000-00", 3, 430, 380, 7],
    ]);
    expect([layout.height, layout.total]).toEqual([810, 19]);
  });

  it.each([
    ["the top", 0, 60, ["2024-05:h", [0, 0, 5, 50]]],
    ["the whole grid", 0, 10_000, ["2024-05:h", [0, 0, 5, 50], [0, 5, 1, 160], "2023-01:h", [1, 0, 1, 320], "0000-00:h", [2, 0, 5, 480], [2, 5, 5, 590], [2, 10, 2, 700]]],
    ["a stretch inside the last month", 600, 700, [[2, 5, 5, 590]]],
    ["across a month's end", 200, 330, [[0, 5, 1, 160], "2023-01:h", [1, 0, 1, 320]]],
    ["below the grid", 900, 1000, []],
  ])("finds the rows of %s", (_name, from, to, want) => {
    expect(shape(from, to)).toEqual(want);
  });

  it("finds the month and offset of every position, and where its row lies", () => {
    const layout = layoutMonths(months, metrics);
    const places = Array.from({ length: layout.total }, (_, p) => locate(layout, p));
    expect(places.map((place) => `${place!.month}:${place!.offset}`)).toEqual([
      ...["0:0", "0:1", "0:2", "0:3", "0:4", "0:5"],
      "1:0",
      ...Array.from({ length: 12 }, (_, i) => `2:${i}`),
    ]);
    expect([locate(layout, -1), locate(layout, layout.total)]).toEqual([null, null]);
    expect(topOfItem(layout, 2, 11)).toBe(430 + 50 + 2 * 110);
  });

  // A scan added items to months above the rows in view, and what was in view moved
  // away under the reader.
  it("keeps a row in view at the same place when months above it grow or new ones come", () => {
    const before = layoutMonths(months, metrics);
    const y = 590 + 37; // inside the second row of the undated month
    const anchor = anchorAt(before, y)!;
    expect(anchor).toEqual({ key: "0000-00", offset: 5, into: 37 });
    const grown = layoutMonths([{ key: "2024-06", count: 3 }, { key: "2024-05", count: 11 }, ...months.slice(1)], metrics);
    const after = heightOfAnchor(grown, anchor)!;
    expect(anchorAt(grown, after)).toEqual(anchor);
    expect(after - y).toBe(160 + 110);
    // A heading stays a heading; a month that shrank below the offset keeps its last row.
    expect(heightOfAnchor(grown, anchorAt(before, 280)!)).toBe(grown.sections[2].top + 10);
    const shrunk = layoutMonths([...months.slice(0, 2), { key: "0000-00", count: 3 }], metrics);
    expect(heightOfAnchor(shrunk, anchor)).toBe(topOfItem(shrunk, 2, 2) + 37);
    expect(heightOfAnchor(layoutMonths(months.slice(0, 2), metrics), anchor)).toBeNull();
  });

  it("stays as small as the number of months for a library of a million items", () => {
    const million = Array.from({ length: 240 }, (_, i) => ({ key: `m${1000 + i}`, count: 4167 }));
    const layout = layoutMonths(million, metrics);
    expect(layout.sections).toHaveLength(240);
    expect(layout.total).toBe(1_000_080);
    const rows = rowsBetween(layout, layout.height - 1000, layout.height);
    expect(rows.length).toBeLessThan(12);
    expect(rows.at(-1)).toMatchObject({ kind: "cells", month: 239, first: 4165, count: 2 });
  });
});
