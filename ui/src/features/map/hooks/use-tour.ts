import { useEffect, useMemo, useRef } from "react";
import { pinId, type PlacePin } from "@/lib/place-pins";

export const kTourStepMs = 1700;

// While the tour runs, every 1.7 s the next pin (the first one first, then in turn)
// is handed to `onStep`; the count starts over when the pins or the flag change.
export function useTour(pins: PlacePin[], running: boolean, onStep: (id: string) => void): void {
  const step = useRef(onStep);
  useEffect(() => {
    step.current = onStep;
  }, [onStep]);
  const ids = useMemo(() => pins.map(pinId).join("\u0000"), [pins]);
  useEffect(() => {
    if (!running || ids === "") return;
    const list = ids.split("\u0000");
    let next = 0;
    const timer = setInterval(() => {
      step.current(list[next % list.length]);
      next += 1;
    }, kTourStepMs);
    return () => clearInterval(timer);
  }, [running, ids]);
}
