// Long work over many items, done in slices of a few milliseconds: in the page's idle
// periods while nobody waits for it, so that it never competes with what a screen draws,
// and a slice a frame once a view waits for it (`hurry`), where a click coming meanwhile
// still waits for one slice at most.

import { kIdleRoomMs, pageScheduler, type IdleScheduler } from "./idle-steps";

// How long a slice runs before the page has its turn.
const kSliceMs = 5;
// A slice in an idle period stops when less time than this is left of it.
const kIdleFloorMs = 2;
// The longest a slice waits for an idle period: a page that is never idle still gets the
// work done.
const kIdleWaitMs = 2000;

export interface SlicedRun<R> {
  done: Promise<R[]>;
  hurry(): void;
}

// A turn for the page: a message to itself runs after what is waiting already, without
// the clamp a browser puts on timers set from timers.
function pageTurn(): Promise<void> {
  if (typeof MessageChannel !== "function") return new Promise((done) => setTimeout(done, 0));
  return new Promise((done) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      done();
    };
    channel.port2.postMessage(null);
  });
}

// A turn once the page's next frame is drawn. Slices in tasks back to back would hold
// the frames back: a browser leaves the page undrawn for up to 100 ms while tasks keep
// coming (measured in Chromium), and the view that waits shows nothing meanwhile.
function frameTurn(): Promise<void> {
  if (typeof requestAnimationFrame !== "function") return pageTurn();
  return new Promise((done) => requestAnimationFrame(() => void pageTurn().then(done)));
}

// `each` of the items in order, their results in order.
export function runInSlices<T, R>(items: readonly T[], each: (item: T) => R, scheduler: IdleScheduler = pageScheduler()): SlicedRun<R> {
  const results: R[] = [];
  let hurried = false;
  let wakeHurried: (() => void) | null = null;
  // The next slice's time: an idle period's, or a hurried slice's once hurried.
  const nextSlice = (): Promise<() => boolean> =>
    hurried ? frameTurn().then(() => sliceUntil(performance.now() + kSliceMs)) : idleSlice(performance.now());
  const idleSlice = (askedAt: number): Promise<() => boolean> =>
    new Promise((start) => {
      const waited = () => performance.now() - askedAt;
      const handle = scheduler.request((deadline) => {
        // A short idle period is the tail of a busy frame, or a pause between the answers
        // a screen waits for: a slice there would hold the screen back.
        const timedOut = deadline.didTimeout || waited() >= kIdleWaitMs;
        if (!timedOut && deadline.timeRemaining() < kIdleRoomMs) {
          void idleSlice(askedAt).then(start);
          return;
        }
        wakeHurried = null;
        // No longer than a hurried slice either: an idle period lasts up to 50 ms, and a
        // click that comes meanwhile waits for the slice.
        const end = performance.now() + kSliceMs;
        start(timedOut ? sliceUntil(end) : () => performance.now() < end && deadline.timeRemaining() > kIdleFloorMs);
      }, Math.max(1, kIdleWaitMs - waited()));
      wakeHurried = () => {
        scheduler.cancel(handle);
        void frameTurn().then(() => start(sliceUntil(performance.now() + kSliceMs)));
      };
    });
  const done = (async () => {
    let at = 0;
    while (at < items.length) {
      const hasTime = await nextSlice();
      // At least one item a slice, so that a run always ends.
      do results.push(each(items[at++]));
      while (at < items.length && hasTime());
    }
    return results;
  })();
  return {
    done,
    hurry: () => {
      if (hurried) return;
      hurried = true;
      wakeHurried?.();
      wakeHurried = null;
    },
  };
}

const sliceUntil = (end: number) => () => performance.now() < end;
