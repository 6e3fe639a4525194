import { useLayoutEffect, useState, type RefObject } from "react";

export interface ViewSize {
  width: number;
  height: number;
  // False until the element was first measured.
  measured: boolean;
}

// The view's size: at least 320 × 240, 1000 × 650 until it is first measured; follows
// the element's resizing.
export function useViewSize(ref: RefObject<HTMLElement | null>): ViewSize {
  const [size, setSize] = useState<ViewSize>({ width: 1000, height: 650, measured: false });
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element) return;
    const measure = () => {
      const box = element.getBoundingClientRect();
      const next = { width: Math.max(320, Math.round(box.width)), height: Math.max(240, Math.round(box.height)), measured: true };
      setSize((before) => (before.measured && before.width === next.width && before.height === next.height ? before : next));
    };
    measure();
    if (typeof ResizeObserver !== "function") return;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, [ref]);
  return size;
}
