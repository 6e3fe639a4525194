import { useLayoutEffect, useState, type RefObject } from "react";

// The element's size, following resizes; at least `min` pixels each way.
export function useElementSize(ref: RefObject<HTMLElement | null>, min = 0): { width: number; height: number } {
  const [size, setSize] = useState({ width: min, height: min });
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element) return;
    const update = () => setSize({ width: Math.max(min, element.clientWidth), height: Math.max(min, element.clientHeight) });
    update();
    if (typeof ResizeObserver !== "function") return;
    const observer = new ResizeObserver(update);
    observer.observe(element);
    return () => observer.disconnect();
  }, [ref, min]);
  return size;
}
