import { describe, expect, it } from "vitest";
import { fakeIdleScheduler } from "@/testing/fake-idle-scheduler";
import { kIdleRoomMs, runInIdleSteps } from "./idle-steps";

describe("runInIdleSteps", () => {
  it("runs one step per idle period with room, skipping the short ones until they time out", async () => {
    const { scheduler, idle } = fakeIdleScheduler();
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
    const { scheduler, idle, asked } = fakeIdleScheduler();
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
    const { scheduler, idle } = fakeIdleScheduler();
    const ran: string[] = [];
    const cancel = runInIdleSteps([() => ran.push("a"), () => ran.push("b")], 60_000, scheduler);
    await idle(50);
    cancel();
    await idle(50);
    expect(ran).toEqual(["a"]);
  });
});
