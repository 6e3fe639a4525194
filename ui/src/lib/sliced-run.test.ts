import { afterEach, describe, expect, it, vi } from "vitest";
import { runInSlices } from "./sliced-run";

afterEach(() => {
  vi.restoreAllMocks();
});

describe("runInSlices", () => {
  it("runs a slice of a few milliseconds after each frame, at least one item each", async () => {
    let now = 0;
    vi.spyOn(performance, "now").mockImplementation(() => now);
    const slices: number[][] = [];
    const nextFrame = () => {
      slices.push([]);
      return Promise.resolve();
    };
    // Items of 2 ms and one of 20: a slice stops once past its time, never before its first.
    const costs = [2, 2, 2, 2, 20, 2, 2];
    const results = await runInSlices(costs, (cost) => ((now += cost), slices.at(-1)!.push(cost), cost * 10), nextFrame);
    expect(slices).toEqual([[2, 2, 2], [2, 20], [2, 2]]);
    expect(results).toEqual(costs.map((cost) => cost * 10));
  });

  it("ends at once with nothing to do", async () => {
    const nextFrame = vi.fn(() => Promise.resolve());
    expect(await runInSlices([], () => 1, nextFrame)).toEqual([]);
    expect(nextFrame).not.toHaveBeenCalled();
  });
});
