import { useLayoutEffect, useState, type RefObject } from "react";

// The element's size, following resizes; at least `min` pixels each way.
export function useElementSize(ref: RefObject<HTMLElement | null>, min = 0): { width: number; height: number } {
  const [size, setSize] = useState({ width: min, height: min });
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element) return;
    // The same size keeps the same value: the observer reports the size it starts with,
    // and a new value would draw the owner again for nothing.
    const update = () => {
      const width = Math.max(min, element.clientWidth);
      const height = Math.max(min, element.clientHeight);
      setSize((before) => (before.width === width && before.height === height ? before : { width, height }));
    };
    update();
    if (typeof ResizeObserver !== "function") return;
    const observer = new ResizeObserver(update);
    observer.observe(element);
    return () => observer.disconnect();
  }, [ref, min]);
  return size;
}
