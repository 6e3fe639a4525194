import { useCallback, useEffect, useLayoutEffect, useRef, useState, type RefObject } from "react";
import { clampTransform, easeOutCubic, interpolateTransform, kIdentity, type ViewTransform } from "./flat-geometry";

export const kCommitDelayMs = 120;

export interface ViewTransformControl {
  // The transform the map's layers were last laid out for (culling, fan-out, labels).
  committed: ViewTransform;
  // The transform drawn now; it runs ahead of `committed` during gestures.
  live(): ViewTransform;
  // Clamps and draws a transform at once; commits it now, or 120 ms after the last
  // of a run of changes.
  apply(t: ViewTransform, commit: "now" | "later"): void;
  // Eases from the drawn transform to another; a new animation or gesture ends it.
  animate(to: ViewTransform, ms: number): void;
  stopAnimation(): void;
}

const transformText = (t: ViewTransform) => `translate(${t.x},${t.y}) scale(${t.k})`;

// The pan and zoom of the flat map: moves change only the transform attribute of one
// group element; the layout follows when the transform is committed.
export function useViewTransform(group: RefObject<SVGGElement | null>, width: number, height: number): ViewTransformControl {
  const [committed, setCommitted] = useState<ViewTransform>(kIdentity);
  const drawn = useRef<ViewTransform>(kIdentity);
  const commitTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const frame = useRef<number | null>(null);
  const size = useRef({ width, height });
  // Before any layout effect of the map reads it: the pins are framed for the new size.
  useLayoutEffect(() => {
    size.current = { width, height };
  }, [width, height]);

  const draw = useCallback(
    (t: ViewTransform) => {
      drawn.current = t;
      group.current?.setAttribute("transform", transformText(t));
    },
    [group],
  );

  // React never writes the attribute; the group starts at the transform held.
  useLayoutEffect(() => {
    group.current?.setAttribute("transform", transformText(drawn.current));
  }, [group]);

  const apply = useCallback(
    (t: ViewTransform, commit: "now" | "later") => {
      const clamped = clampTransform(t, size.current.width, size.current.height);
      draw(clamped);
      if (commitTimer.current !== null) clearTimeout(commitTimer.current);
      commitTimer.current = null;
      if (commit === "now") setCommitted(clamped);
      else
        commitTimer.current = setTimeout(() => {
          commitTimer.current = null;
          setCommitted(drawn.current);
        }, kCommitDelayMs);
    },
    [draw],
  );

  const stopAnimation = useCallback(() => {
    if (frame.current !== null) cancelAnimationFrame(frame.current);
    frame.current = null;
  }, []);

  const animate = useCallback(
    (to: ViewTransform, ms: number) => {
      stopAnimation();
      const from = drawn.current;
      const target = clampTransform(to, size.current.width, size.current.height);
      const start = performance.now();
      const step = (now: number) => {
        const t = Math.min(1, (now - start) / ms);
        const last = t >= 1;
        apply(interpolateTransform(from, target, easeOutCubic(t)), last ? "now" : "later");
        frame.current = last ? null : requestAnimationFrame(step);
      };
      frame.current = requestAnimationFrame(step);
    },
    [apply, stopAnimation],
  );

  useEffect(
    () => () => {
      stopAnimation();
      if (commitTimer.current !== null) clearTimeout(commitTimer.current);
    },
    [stopAnimation],
  );

  const live = useCallback(() => drawn.current, []);
  return { committed, live, apply, animate, stopAnimation };
}
