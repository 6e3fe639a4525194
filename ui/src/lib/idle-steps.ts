// Work the page does ahead while nobody waits for it, one step per idle period and only
// in a period with room for a step: a click that comes meanwhile waits for one short
// step at most, never for the whole of it.

export type IdleStep = () => unknown;

// Below this, an idle period (at most 50 ms) is left alone: it is the tail of a busy
// frame, and the step would run into the next one.
export const kIdleRoomMs = 40;

interface IdleScheduler {
  request(run: (deadline: { timeRemaining(): number; didTimeout: boolean }) => void, timeoutMs: number): number;
  cancel(handle: number): void;
}

function pageScheduler(): IdleScheduler {
  if (typeof window.requestIdleCallback === "function") {
    return {
      request: (run, timeoutMs) => window.requestIdleCallback(run, { timeout: timeoutMs }),
      cancel: (handle) => window.cancelIdleCallback(handle),
    };
  }
  // Without idle callbacks: a pause between steps, each then taken as having room.
  return {
    request: (run, timeoutMs) => window.setTimeout(() => run({ timeRemaining: () => kIdleRoomMs, didTimeout: true }), timeoutMs),
    cancel: (handle) => window.clearTimeout(handle),
  };
}

// Runs the steps in order; a step that returns a promise is waited for (its failure
// ignored) before the next is scheduled. A step waits at most `timeoutMs` for an idle
// period with room, so a page that is never idle still gets it done. Returns the
// cancel, after which no further step starts.
export function runInIdleSteps(steps: IdleStep[], timeoutMs: number, scheduler: IdleScheduler = pageScheduler()): () => void {
  let cancelled = false;
  let handle: number | null = null;
  const next = (index: number, askedAt: number) => {
    if (cancelled || index >= steps.length) return;
    handle = scheduler.request((deadline) => {
      handle = null;
      if (cancelled) return;
      const waited = Date.now() - askedAt;
      if (deadline.timeRemaining() < kIdleRoomMs && !deadline.didTimeout && waited < timeoutMs) {
        next(index, askedAt);
        return;
      }
      let result: unknown;
      try {
        result = steps[index]();
      } catch {
        result = undefined;
      }
      void Promise.resolve(result)
        .catch(() => undefined)
        .then(() => next(index + 1, Date.now()));
    }, Math.max(1, timeoutMs - (Date.now() - askedAt)));
  };
  next(0, Date.now());
  return () => {
    cancelled = true;
    if (handle !== null) scheduler.cancel(handle);
  };
}
