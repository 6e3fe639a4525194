import { useEffect, useState } from "react";
import { runInIdleSteps } from "./idle-steps";

// By default a step waits at most this long for an idle period of the page.
const kStageWaitMs = 300;

// How many of a screen's `stages` later parts are drawn: none on the render that shows
// its first content, then one more per idle period of the page once `ready`, so that
// what a user looks at first is laid out and painted without waiting for the rest.
// Counts again from none when `key` changes.
export function useIdleStages(stages: number, ready: boolean, key: string, waitMs = kStageWaitMs): number {
  const [drawn, setDrawn] = useState({ key, count: 0 });
  const count = drawn.key === key ? drawn.count : 0;
  useEffect(() => {
    if (!ready || count >= stages) return;
    return runInIdleSteps([() => setDrawn({ key, count: count + 1 })], waitMs);
  }, [ready, count, stages, key, waitMs]);
  return count;
}
