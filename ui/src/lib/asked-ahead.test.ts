import { afterEach, describe, expect, it, vi } from "vitest";
import { AskedAhead } from "./asked-ahead";

afterEach(() => {
  vi.useRealTimers();
});

// Each answer names the question and how many were asked before it.
function counting() {
  const asked: string[] = [];
  const ahead = new AskedAhead<{ kind: string }, string>(async ({ kind }) => {
    asked.push(kind);
    return `${kind} ${asked.length}`;
  });
  return { ahead, asked };
}

describe("an answer asked for ahead of its screen", () => {
  it("is taken once by the load of the same question; later loads ask again", async () => {
    const { ahead, asked } = counting();
    ahead.askNow({ kind: "timeline" });
    expect(await ahead.answerFor({ kind: "timeline" })).toBe("timeline 1");
    expect(await ahead.answerFor({ kind: "timeline" })).toBe("timeline 2");
    expect(asked).toEqual(["timeline", "timeline"]);
  });

  it.each([
    ["another question", () => undefined, { kind: "places" }, "places 2"],
    ["an answer asked for too long ago", () => vi.advanceTimersByTime(5_000), { kind: "timeline" }, "timeline 2"],
  ])("is not taken for %s", async (_name, wait, question, want) => {
    vi.useFakeTimers();
    const { ahead } = counting();
    ahead.askNow({ kind: "timeline" });
    wait();
    expect(await ahead.answerFor(question)).toBe(want);
  });

  it("is dropped once forgotten", async () => {
    const { ahead } = counting();
    ahead.askNow({ kind: "timeline" });
    ahead.forget();
    expect(await ahead.answerFor({ kind: "timeline" })).toBe("timeline 2");
  });

  it("hands its failure to the load that takes it", async () => {
    const ahead = new AskedAhead<string, string>(() => Promise.reject(new Error("the catalogue is busy")));
    ahead.askNow("timeline");
    await expect(ahead.answerFor("timeline")).rejects.toThrow("the catalogue is busy");
  });
});
