import { useVirtualizer } from "@tanstack/react-virtual";
import { useLayoutEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useScrollWindow } from "@/components/media-grid/use-scroll-window";
import { cn } from "@/lib/cn";

export interface WallCell {
  key: string;
  node: ReactNode;
}

interface PeopleWallProps {
  cells: WallCell[];
  layout: "grid" | "list";
  label: string;
}

const kGap = 12;
const kListGap = 8;
// Below a grid card's square picture: its name and photo count.
const kCardText = 72;
const kListRow = 88;
const kOverscanRows = 3;

// The grid's columns follow the window's width as the screen's breakpoints do: two,
// three from 768 pixels, four from 1536.
export function wallColumns(layout: "grid" | "list", windowWidth: number): number {
  if (layout === "list") return 1;
  if (windowWidth >= 1536) return 4;
  if (windowWidth >= 768) return 3;
  return 2;
}

function rowsOf(cells: WallCell[], columns: number): WallCell[][] {
  const rows: WallCell[][] = [];
  for (let start = 0; start < cells.length; start += columns) rows.push(cells.slice(start, start + columns));
  return rows;
}

// The people wall: thousands of cards in rows, of which only those near the visible
// part of the screen's scrolling region are in the page, so a large library scrolls
// as smoothly as a small one. Rows are measured once shown (a category badge makes a
// card taller). Without a scrolling ancestor every card is drawn; none is before the
// ancestor is looked up (the first render, never painted), which would otherwise draw
// every card of a large library once, for seconds, each time the screen opens.
export function PeopleWall({ cells, layout, label }: PeopleWallProps) {
  const rootRef = useRef<HTMLDivElement>(null);
  const [windowWidth, setWindowWidth] = useState(() => window.innerWidth);
  const { scrollParent, lookedUp, width, margin } = useScrollWindow(rootRef, () => setWindowWidth(window.innerWidth));
  const columns = wallColumns(layout, windowWidth);
  const gap = layout === "grid" ? kGap : kListGap;
  const rows = useMemo(() => rowsOf(cells, columns), [cells, columns]);

  const estimate = layout === "grid" ? Math.max(1, (width - kGap * (columns - 1)) / columns) + kCardText : kListRow;
  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => scrollParent,
    estimateSize: () => estimate + gap,
    overscan: kOverscanRows,
    scrollMargin: margin,
  });

  // Sizes measured so far hold until the rows change shape; a new selection or an open
  // menu must not send every row above the view back to its estimate (the view would
  // jump), and rows in the page are measured again as they change anyway.
  useLayoutEffect(() => {
    virtualizer.measure();
  }, [virtualizer, estimate, columns]);

  const rowClass = cn(layout === "grid" ? "grid gap-3" : "flex flex-col");
  const rowStyle = layout === "grid" ? { gridTemplateColumns: `repeat(${columns}, minmax(0, 1fr))` } : undefined;
  const rowView = (row: WallCell[]) => (
    <div className={rowClass} style={rowStyle}>
      {row.map((cell) => (
        <div key={cell.key} role="listitem" className="min-w-0">
          {cell.node}
        </div>
      ))}
    </div>
  );

  if (!scrollParent) {
    return (
      <div ref={rootRef} role="list" aria-label={label} data-testid="people-wall" data-total={cells.length} className="flex flex-col" style={{ gap }}>
        {(lookedUp ? rows : []).map((row, index) => (
          <div key={index}>{rowView(row)}</div>
        ))}
      </div>
    );
  }

  return (
    <div ref={rootRef} role="list" aria-label={label} data-testid="people-wall" data-total={cells.length} className="relative w-full" style={{ height: virtualizer.getTotalSize() }}>
      {virtualizer.getVirtualItems().map((virtualRow) => (
        <div
          key={virtualRow.key}
          data-index={virtualRow.index}
          ref={virtualizer.measureElement}
          // Each row is its own stacking layer: the one holding an open card menu is
          // lifted so the menu is not covered by the row below.
          className="absolute inset-x-0 top-0 focus-within:z-10 hover:z-10"
          style={{ transform: `translateY(${virtualRow.start - margin}px)`, paddingBottom: gap }}
        >
          {rowView(rows[virtualRow.index])}
        </div>
      ))}
    </div>
  );
}
