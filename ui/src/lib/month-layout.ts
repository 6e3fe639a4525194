// The month-grouped grid's geometry, worked out from the months' sizes alone: where
// each month's heading and rows of cells lie, which rows a stretch of pixels shows,
// which item stands at a position of the whole list, and how to keep the rows in view
// in place when the months change. Nothing here holds items, so its cost follows the
// number of months, never the number of items.

export interface MonthSize {
  key: string;
  count: number;
}

export interface GridMetrics {
  columns: number;
  // A row of cells, without the gap below it.
  rowHeight: number;
  headingHeight: number;
  // Below every row of cells.
  gap: number;
}

export interface MonthSection extends MonthSize {
  rows: number;
  // Pixels from the grid's top.
  top: number;
  height: number;
  // The position of the month's first item in the whole list.
  firstPosition: number;
}

export interface GridLayout {
  sections: MonthSection[];
  height: number;
  total: number;
  metrics: GridMetrics;
}

export type LaidRow =
  | { kind: "heading"; id: string; month: number; top: number; height: number }
  | {
      kind: "cells";
      id: string;
      month: number;
      // The offset within its month of the row's first cell, and how many cells it holds.
      first: number;
      count: number;
      top: number;
      height: number;
    };

export function layoutMonths(months: readonly MonthSize[], metrics: GridMetrics): GridLayout {
  const sections: MonthSection[] = [];
  let top = 0;
  let position = 0;
  const stride = metrics.rowHeight + metrics.gap;
  for (const month of months) {
    const rows = Math.ceil(month.count / metrics.columns);
    const height = metrics.headingHeight + rows * stride;
    sections.push({ ...month, rows, top, height, firstPosition: position });
    top += height;
    position += month.count;
  }
  return { sections, height: top, total: position, metrics };
}

// The index of the last item of `list` whose value is at most `target`, or -1.
function lastAtMost<T>(list: readonly T[], target: number, value: (entry: T) => number): number {
  let low = 0;
  let high = list.length - 1;
  let found = -1;
  while (low <= high) {
    const middle = (low + high) >> 1;
    if (value(list[middle]) <= target) {
      found = middle;
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  return found;
}

// The rows that overlap the pixels from `from` up to `to` (grid coordinates), in order.
export function rowsBetween(layout: GridLayout, from: number, to: number): LaidRow[] {
  const rows: LaidRow[] = [];
  const { columns, rowHeight, headingHeight, gap } = layout.metrics;
  const stride = rowHeight + gap;
  let month = Math.max(0, lastAtMost(layout.sections, from, (s) => s.top));
  for (; month < layout.sections.length; month += 1) {
    const section = layout.sections[month];
    if (section.top >= to) break;
    if (section.top + headingHeight > from) {
      rows.push({ kind: "heading", id: `${section.key}:h`, month, top: section.top, height: headingHeight });
    }
    const cellsTop = section.top + headingHeight;
    const firstRow = Math.max(0, Math.floor((from - cellsTop) / stride));
    for (let row = firstRow; row < section.rows; row += 1) {
      const top = cellsTop + row * stride;
      if (top >= to) break;
      const first = row * columns;
      rows.push({ kind: "cells", id: `${section.key}:${row}`, month, first, count: Math.min(columns, section.count - first), top, height: stride });
    }
  }
  return rows;
}

// The month and the offset within it of a position of the whole list; null outside it.
export function locate(layout: GridLayout, position: number): { month: number; offset: number } | null {
  if (position < 0 || position >= layout.total) return null;
  const month = lastAtMost(layout.sections, position, (s) => s.firstPosition);
  return { month, offset: position - layout.sections[month].firstPosition };
}

// The top of the row that holds an item, in grid coordinates.
export function topOfItem(layout: GridLayout, month: number, offset: number): number {
  const section = layout.sections[month];
  const { columns, rowHeight, headingHeight, gap } = layout.metrics;
  return section.top + headingHeight + Math.floor(offset / columns) * (rowHeight + gap);
}

// What stands at a height of the grid: a month, the first item of the row there (-1 on
// its heading), and how far into that row the height lies.
export interface ScrollAnchor {
  key: string;
  offset: number;
  into: number;
}

export function anchorAt(layout: GridLayout, y: number): ScrollAnchor | null {
  const month = lastAtMost(layout.sections, y, (s) => s.top);
  if (month < 0) return null;
  const section = layout.sections[month];
  const { columns, rowHeight, headingHeight, gap } = layout.metrics;
  const below = y - section.top - headingHeight;
  if (below < 0) return { key: section.key, offset: -1, into: y - section.top };
  const row = Math.min(Math.floor(below / (rowHeight + gap)), Math.max(0, section.rows - 1));
  return { key: section.key, offset: row * columns, into: y - topOfItem(layout, month, row * columns) };
}

// Where the anchor stands in another layout of the months: the same month and item
// offset (held to the month's size), as far into its row; null when the month is gone.
export function heightOfAnchor(layout: GridLayout, anchor: ScrollAnchor): number | null {
  const month = layout.sections.findIndex((s) => s.key === anchor.key);
  if (month < 0) return null;
  const section = layout.sections[month];
  if (anchor.offset < 0 || section.count === 0) return section.top + Math.min(anchor.into, layout.metrics.headingHeight);
  const offset = Math.min(anchor.offset, section.count - 1);
  return topOfItem(layout, month, offset) + anchor.into;
}
