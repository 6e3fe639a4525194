import { useIdleStages } from "@/lib/use-idle-stages";

// The longest wait for an idle period: a page that is never idle still gets there.
const kIdleWaitMs = 2000;

// True from the first idle period of the page after `ready` held, and from then on: for
// work that must not hold back what the view draws first. While the view waits for its
// data the page is idle and the work is done then; when the data is already there it
// is drawn first.
export function useIdleOnce(ready: boolean): boolean {
  return useIdleStages(1, ready, "", kIdleWaitMs) > 0;
}
