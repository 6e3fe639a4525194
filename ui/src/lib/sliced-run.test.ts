import { describe, expect, it } from "vitest";
import { fakeIdleScheduler } from "@/testing/fake-idle-scheduler";
import { runInSlices } from "./sliced-run";

describe("runInSlices", () => {
  it("works only in idle periods with room, as long as each lasts, at least one item each", async () => {
    const { scheduler, idle, work } = fakeIdleScheduler();
    const seen: number[] = [];
    const run = runInSlices([1, 2, 3, 4, 5, 6, 7, 8], (n) => (work(10), seen.push(n), n * 10), scheduler);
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
    const { scheduler, idle, asked } = fakeIdleScheduler();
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
    const { scheduler, asked } = fakeIdleScheduler();
    expect(await runInSlices([], () => 1, scheduler).done).toEqual([]);
    expect(asked()).toBe(false);
  });
});
