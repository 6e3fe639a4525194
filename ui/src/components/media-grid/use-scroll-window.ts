import { useLayoutEffect, useRef, useState, type RefObject } from "react";
import { offsetWithin, scrollParentOf } from "./scroll-parent";

export interface ScrollWindow {
  // The nearest ancestor that scrolls, looked up once when the list is first shown;
  // null before that or when none does.
  scrollParent: HTMLElement | null;
  // Whether it was looked up yet: it is after the list's first render, before the page
  // is painted.
  lookedUp: boolean;
  // The list's own width.
  width: number;
  // Where the list's top lies inside the scrolling content.
  margin: number;
}

// What a list virtualised against its scrolling ancestor needs to know. Width and
// place follow resizes of the list and of the ancestor; content above the list can
// change height, so scrolling checks the place too (once per frame).
export function useScrollWindow(rootRef: RefObject<HTMLElement | null>, onResize?: () => void): ScrollWindow {
  // Undefined until looked up.
  const [ancestor, setScrollParent] = useState<HTMLElement | null | undefined>(undefined);
  const scrollParent = ancestor ?? null;
  const [width, setWidth] = useState(0);
  const [margin, setMargin] = useState(0);
  // The latest callback, so a new function each render does not rebuild the observers.
  const resized = useRef(onResize);
  resized.current = onResize;

  useLayoutEffect(() => {
    setScrollParent(scrollParentOf(rootRef.current));
  }, [rootRef]);

  useLayoutEffect(() => {
    const root = rootRef.current;
    if (!root || !scrollParent) return;
    const update = () => {
      setWidth(root.clientWidth);
      setMargin(Math.round(offsetWithin(root, scrollParent)));
      resized.current?.();
    };
    update();
    const observer = new ResizeObserver(update);
    observer.observe(root);
    observer.observe(scrollParent);
    let frame = 0;
    const onScroll = () => {
      if (frame) return;
      frame = requestAnimationFrame(() => {
        frame = 0;
        setMargin(Math.round(offsetWithin(root, scrollParent)));
      });
    };
    scrollParent.addEventListener("scroll", onScroll, { passive: true });
    return () => {
      observer.disconnect();
      scrollParent.removeEventListener("scroll", onScroll);
      cancelAnimationFrame(frame);
    };
  }, [rootRef, scrollParent]);

  return { scrollParent, lookedUp: ancestor !== undefined, width, margin };
}
