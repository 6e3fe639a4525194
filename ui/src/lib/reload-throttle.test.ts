import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ReloadThrottle } from "./reload-throttle";

// A reload that stays pending until the test settles it.
function controlledReload() {
  const settlers: { resolve: () => void; reject: (e: unknown) => void }[] = [];
  const reload = vi.fn(
    () =>
      new Promise<void>((resolve, reject) => {
        settlers.push({ resolve, reject });
      }),
  );
  return {
    reload,
    finish: async (ok = true) => {
      const settler = settlers.shift()!;
      if (ok) settler.resolve();
      else settler.reject("database is locked");
      await vi.advanceTimersByTimeAsync(0);
    },
  };
}

describe("ReloadThrottle", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date("2025-01-01T12:00:00Z"));
  });
  afterEach(() => vi.useRealTimers());

  it("reloads once for three unforced requests within one second", async () => {
    const { reload, finish } = controlledReload();
    const throttle = new ReloadThrottle(reload);
    throttle.request();
    await finish();
    await vi.advanceTimersByTimeAsync(400);
    throttle.request();
    await vi.advanceTimersByTimeAsync(400);
    throttle.request();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(reload).toHaveBeenCalledTimes(1);
  });

  it.each([
    { name: "drops an unforced request within the interval", force: false, after: 2499, reloads: 1 },
    { name: "runs an unforced request once the interval passed", force: false, after: 2500, reloads: 2 },
    { name: "never drops a forced request", force: true, after: 10, reloads: 2 },
  ])("$name", async ({ force, after, reloads }) => {
    const { reload, finish } = controlledReload();
    const throttle = new ReloadThrottle(reload);
    throttle.request();
    await finish();
    await vi.advanceTimersByTimeAsync(after);
    throttle.request(force);
    expect(reload).toHaveBeenCalledTimes(reloads);
  });

  it("queues one request while a reload runs and makes it after the interval", async () => {
    const { reload, finish } = controlledReload();
    const throttle = new ReloadThrottle(reload);
    throttle.request();
    throttle.request();
    throttle.request();
    await finish();
    await vi.advanceTimersByTimeAsync(2499);
    expect(reload).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(reload).toHaveBeenCalledTimes(2);
  });

  it("makes a forced request queued behind a running reload right after it, once", async () => {
    const { reload, finish } = controlledReload();
    const throttle = new ReloadThrottle(reload);
    throttle.request();
    throttle.request(); // progress
    throttle.request(true); // files changed
    throttle.request(); // progress
    await finish();
    await vi.advanceTimersByTimeAsync(0);
    expect(reload).toHaveBeenCalledTimes(2);
    await finish();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(reload).toHaveBeenCalledTimes(2);
  });

  it("is not left pending by a failed reload", async () => {
    const { reload, finish } = controlledReload();
    const throttle = new ReloadThrottle(reload);
    throttle.request();
    await finish(false);
    throttle.request(true);
    expect(reload).toHaveBeenCalledTimes(2);
  });

  it("is not left pending by a reload that throws before it starts", async () => {
    let calls = 0;
    const throttle = new ReloadThrottle(() => {
      calls += 1;
      throw new Error("no host installed");
    });
    throttle.request(true);
    await vi.advanceTimersByTimeAsync(0);
    throttle.request(true);
    expect(calls).toBe(2);
  });

  it("cancels a queued request when disposed", async () => {
    const { reload, finish } = controlledReload();
    const throttle = new ReloadThrottle(reload);
    throttle.request();
    throttle.request();
    await finish();
    throttle.dispose();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(reload).toHaveBeenCalledTimes(1);
  });
});
