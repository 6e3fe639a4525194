import { describe, expect, it } from "vitest";
import { runInSlices } from "./sliced-run";

// Idle periods handed out by the test: `idle(ms)` runs the waiting callback with that
// much time left, of which every item done takes 10 ms.
function fakeScheduler() {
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
  const work = () => (left -= 10);
  return { scheduler, idle, work, asked: () => waiting !== null };
}

describe("runInSlices", () => {
  it("works only in idle periods with room, as long as each lasts, at least one item each", async () => {
    const { scheduler, idle, work } = fakeScheduler();
    const seen: number[] = [];
    const run = runInSlices([1, 2, 3, 4, 5, 6, 7, 8], (n) => (work(), seen.push(n), n * 10), scheduler);
    // The tail of a busy frame is left alone.
    await idle(30);
    expect(seen).toEqual([]);
    await idle(45);
    expect(seen).toEqual([1, 2, 3, 4, 5]);
    // A period that timed out on a busy page still gets a slice done.
    await idle(0, true);
    expect(seen).toEqual([1, 2, 3, 4, 5, 6, 7, 8]);
    expect(await run.done).toEqual([10, 20, 30, 40, 50, 60, 70, 80]);
  });

  it("goes on without idle periods once hurried, also while it waits for one", async () => {
    const { scheduler, idle, asked } = fakeScheduler();
    const items = Array.from({ length: 50 }, (_, k) => k);
    const run = runInSlices(items, (n) => n + 1, scheduler);
    await idle(0);
    await new Promise((done) => setTimeout(done, 0));
    expect(asked()).toBe(true);
    run.hurry();
    expect(asked()).toBe(false);
    expect(await run.done).toEqual(items.map((n) => n + 1));
  });

  it("ends at once with nothing to do", async () => {
    const { scheduler, asked } = fakeScheduler();
    expect(await runInSlices([], () => 1, scheduler).done).toEqual([]);
    expect(asked()).toBe(false);
  });
});
