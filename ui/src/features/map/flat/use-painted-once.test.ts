import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { usePaintedOnce } from "./use-painted-once";

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "requestAnimationFrame", "cancelAnimationFrame"] });
});
afterEach(() => {
  vi.useRealTimers();
});

describe("what waits until the view is painted", () => {
  it("waits while not ready, turns once painted after, and stays", () => {
    const { result, rerender } = renderHook(({ ready }) => usePaintedOnce(ready), { initialProps: { ready: false } });
    act(() => vi.runAllTimers());
    expect(result.current).toBe(false);
    rerender({ ready: true });
    expect(result.current).toBe(false);
    act(() => vi.runAllTimers());
    expect(result.current).toBe(true);
    rerender({ ready: false });
    expect(result.current).toBe(true);
  });

  it("does not turn when readiness ends before the paint", () => {
    const { result, rerender } = renderHook(({ ready }) => usePaintedOnce(ready), { initialProps: { ready: true } });
    rerender({ ready: false });
    act(() => vi.runAllTimers());
    expect(result.current).toBe(false);
  });
});
