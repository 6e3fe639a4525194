import { useLayoutEffect, useRef, useState } from "react";

export interface ScrollView {
  // The scrolled distance and the visible height of the scrolling ancestor.
  top: number;
  height: number;
}

// Follows what part of a scrolling element is visible, once per frame while it
// scrolls and whenever it is resized. `last` holds the latest distance even before the
// next render, for work that must see the view as it was before a change of content.
export function useScrollView(scroller: HTMLElement | null): { view: ScrollView; last: { current: number } } {
  const [view, setView] = useState<ScrollView>({ top: 0, height: 0 });
  const last = useRef(0);

  useLayoutEffect(() => {
    if (!scroller) return;
    const read = () => {
      last.current = scroller.scrollTop;
      setView({ top: scroller.scrollTop, height: scroller.clientHeight });
    };
    read();
    let frame = 0;
    const onScroll = () => {
      last.current = scroller.scrollTop;
      if (frame) return;
      frame = requestAnimationFrame(() => {
        frame = 0;
        read();
      });
    };
    const observer = new ResizeObserver(read);
    observer.observe(scroller);
    scroller.addEventListener("scroll", onScroll, { passive: true });
    return () => {
      observer.disconnect();
      scroller.removeEventListener("scroll", onScroll);
      cancelAnimationFrame(frame);
    };
  }, [scroller]);

  return { view, last };
}
