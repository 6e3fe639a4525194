// Idle periods handed out by a test: `idle(ms)` runs the waiting callback with that much
// time left, of which `work(ms)` uses some while the callback runs.
export function fakeIdleScheduler() {
  let waiting: ((deadline: { timeRemaining(): number; didTimeout: boolean }) => void) | null = null;
  const scheduler = {
    request(run: NonNullable<typeof waiting>) {
      waiting = run;
      return 1;
    },
    cancel() {
      waiting = null;
    },
  };
  // Lets what a callback started (a finished step's promise) ask for the next period.
  const settle = async () => {
    for (let i = 0; i < 10; i += 1) await Promise.resolve();
  };
  let left = 0;
  const idle = async (ms: number, didTimeout = false) => {
    await settle();
    const run = waiting;
    waiting = null;
    left = ms;
    run?.({ timeRemaining: () => Math.max(0, left), didTimeout });
    await settle();
  };
  const work = (ms: number) => {
    left -= ms;
  };
  return { scheduler, idle, work, asked: () => waiting !== null };
}
