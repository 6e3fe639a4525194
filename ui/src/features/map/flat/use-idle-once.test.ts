import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useIdleOnce } from "./use-idle-once";

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe("work left for the page's first idle period", () => {
  it("waits while not ready, turns in the idle period after, and stays", () => {
    const { result, rerender } = renderHook(({ ready }) => useIdleOnce(ready), { initialProps: { ready: false } });
    act(() => vi.runAllTimers());
    expect(result.current).toBe(false);
    rerender({ ready: true });
    expect(result.current).toBe(false);
    act(() => vi.runAllTimers());
    expect(result.current).toBe(true);
    rerender({ ready: false });
    expect(result.current).toBe(true);
  });

  it("does not turn when readiness ends before the idle period", () => {
    const { result, rerender } = renderHook(({ ready }) => useIdleOnce(ready), { initialProps: { ready: true } });
    rerender({ ready: false });
    act(() => vi.runAllTimers());
    expect(result.current).toBe(false);
  });
});
