import { describe, expect, it } from "vitest";
import { kIdleRoomMs, runInIdleSteps } from "./idle-steps";

// Idle periods handed out by the test: each `idle(ms)` runs the waiting callback with
// that much time left.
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
  // Lets a finished step's promise schedule the next one.
  const settle = async () => {
    for (let i = 0; i < 5; i += 1) await Promise.resolve();
  };
  const idle = async (ms: number, didTimeout = false) => {
    await settle();
    const run = waiting;
    waiting = null;
    run?.({ timeRemaining: () => ms, didTimeout });
    await settle();
  };
  return { scheduler, idle, asked: () => waiting !== null };
}

describe("runInIdleSteps", () => {
  it("runs one step per idle period with room, skipping the short ones until they time out", async () => {
    const { scheduler, idle } = fakeScheduler();
    const ran: string[] = [];
    runInIdleSteps([() => ran.push("a"), () => ran.push("b"), () => ran.push("c")], 60_000, scheduler);
    await idle(kIdleRoomMs);
    expect(ran).toEqual(["a"]);
    await idle(kIdleRoomMs - 1);
    expect(ran).toEqual(["a"]);
    await idle(0, true);
    expect(ran).toEqual(["a", "b"]);
    await idle(50);
    expect(ran).toEqual(["a", "b", "c"]);
  });

  it("waits for a step's promise, and goes on after a step that fails", async () => {
    const { scheduler, idle, asked } = fakeScheduler();
    let finish: () => void = () => undefined;
    const ran: string[] = [];
    runInIdleSteps(
      [
        () => new Promise<void>((done) => (finish = done)),
        () => {
          throw new Error("no data");
        },
        () => Promise.reject(new Error("no code")),
        () => ran.push("last"),
      ],
      60_000,
      scheduler,
    );
    await idle(50);
    expect(asked()).toBe(false);
    finish();
    for (let step = 0; step < 3; step += 1) await idle(50);
    expect(ran).toEqual(["last"]);
  });

  it("starts no step once cancelled", async () => {
    const { scheduler, idle } = fakeScheduler();
    const ran: string[] = [];
    const cancel = runInIdleSteps([() => ran.push("a"), () => ran.push("b")], 60_000, scheduler);
    await idle(50);
    cancel();
    await idle(50);
    expect(ran).toEqual(["a"]);
  });
});
