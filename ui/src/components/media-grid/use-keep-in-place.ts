import { useLayoutEffect, useRef } from "react";
import type { MediaSource } from "@/lib/media-source";
import { anchorAt, heightOfAnchor, type GridLayout } from "@/lib/month-layout";

// Keeps the rows in view where they are when the months change size underneath (a scan
// adds items above them) or the grid is resized; a new source starts at its beginning.
// Either only while the top of the view lies inside this grid: several grids can share
// a scrolling ancestor (the stacks), and what comes in at a grid's top while its top is
// in view is meant to be seen. `lastTop` is the scroller's last known scroll top,
// updated here when this moves it.
export function useKeepInPlace(scroller: HTMLElement | null, source: MediaSource, layout: GridLayout, gridTop: number, lastTop: { current: number }): void {
  const before = useRef<{ source: MediaSource; layout: GridLayout } | null>(null);
  useLayoutEffect(() => {
    const previous = before.current;
    before.current = { source, layout };
    if (!scroller || !previous || previous.layout === layout) return;
    const y = lastTop.current - gridTop;
    if (y <= 0 || y >= previous.layout.height) return;
    if (previous.source !== source) {
      scroller.scrollTop = gridTop;
      lastTop.current = gridTop;
      return;
    }
    const anchor = anchorAt(previous.layout, y);
    const next = anchor ? heightOfAnchor(layout, anchor) : null;
    if (next !== null && Math.round(next) !== Math.round(y)) {
      scroller.scrollTop = gridTop + next;
      lastTop.current = scroller.scrollTop;
    }
  }, [scroller, source, layout, gridTop, lastTop]);
}
