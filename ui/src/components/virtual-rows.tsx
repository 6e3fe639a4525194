import { useVirtualizer } from "@tanstack/react-virtual";
import { useRef, type ReactNode } from "react";
import { useScrollWindow } from "@/components/media-grid/use-scroll-window";
import { useIdleStages } from "@/lib/use-idle-stages";

// Rows drawn above and below the visible ones.
const kRowsAround = 3;

interface VirtualRowsProps {
  // How many rows a list of this width holds, and how tall a row is before it is drawn.
  rowCount: (width: number) => number;
  estimate: (width: number) => number;
  // Space below each row.
  gap: number;
  rowKey: (index: number) => string | number;
  children: (index: number, width: number) => ReactNode;
}

// Rows one under another of which only those near the visible part of the nearest
// scrolling ancestor are in the page, each measured once drawn, so a list of thousands
// (folders, stacks) shows its first rows as soon as a short one would. The list's width
// decides how many rows it has (a row may hold several tiles). The first drawing holds
// the visible rows alone, whose pictures then load first; the rows around them follow in
// the page's next idle period, ready before a scroll reaches them.
export function VirtualRows({ rowCount, estimate, gap, rowKey, children }: VirtualRowsProps) {
  const rootRef = useRef<HTMLDivElement>(null);
  const { scrollParent, width, margin } = useScrollWindow(rootRef);
  const aroundDrawn = useIdleStages(1, width > 0, "") > 0;
  const virtualizer = useVirtualizer({
    count: width > 0 ? rowCount(width) : 0,
    getScrollElement: () => scrollParent,
    estimateSize: () => estimate(width) + gap,
    getItemKey: rowKey,
    overscan: aroundDrawn ? kRowsAround : 0,
    scrollMargin: margin,
  });
  // Its height is the whole list's, also as an item of a scrolling flex column, which
  // would otherwise shrink it to the view: the scrolling would then end at the rows
  // drawn so far, and a jump to the end would land in the list's first rows.
  return (
    <div ref={rootRef} className="relative w-full shrink-0" style={{ height: virtualizer.getTotalSize() }}>
      {virtualizer.getVirtualItems().map((row) => (
        <div
          key={row.key}
          data-index={row.index}
          ref={virtualizer.measureElement}
          className="absolute inset-x-0 top-0"
          style={{ transform: `translateY(${row.start - margin}px)`, paddingBottom: gap }}
        >
          {children(row.index, width)}
        </div>
      ))}
    </div>
  );
}
