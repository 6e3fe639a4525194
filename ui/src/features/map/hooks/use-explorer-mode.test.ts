import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useExplorerMode } from "./use-explorer-mode";

describe("the explorer's map mode", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("stores the globe and the flat map as the preference, not the heat view", () => {
    const store = vi.fn();
    const { result } = renderHook(() => useExplorerMode("flat", store));
    expect(result.current.mode).toBe("flat");
    act(() => result.current.choose("heat"));
    act(() => result.current.choose("globe"));
    expect(result.current.mode).toBe("globe");
    expect(store.mock.calls).toEqual([["globe"]]);
  });

  // The map screen could open before the settings were read and keep the default map.
  it("takes the stored preference that arrives after the screen opened, until the user chose a map", () => {
    const store = vi.fn();
    const { result, rerender } = renderHook(({ preference }) => useExplorerMode(preference, store), { initialProps: { preference: "flat" } });
    rerender({ preference: "globe" });
    expect(result.current.mode).toBe("globe");
    act(() => result.current.choose("heat"));
    rerender({ preference: "flat" });
    expect(result.current.mode).toBe("heat");
    expect(store).not.toHaveBeenCalled();
  });

  it("falls back to the flat map, stores it and shows the notice for five seconds from the last fall-back", () => {
    const store = vi.fn();
    const { result } = renderHook(() => useExplorerMode("globe", store));
    act(() => result.current.fallBackToFlat());
    expect(result.current).toMatchObject({ mode: "flat", notice: true });
    expect(store).toHaveBeenLastCalledWith("flat");
    act(() => vi.advanceTimersByTime(4000));
    act(() => result.current.fallBackToFlat());
    act(() => vi.advanceTimersByTime(4000));
    expect(result.current.notice).toBe(true);
    act(() => vi.advanceTimersByTime(1000));
    expect(result.current.notice).toBe(false);
  });
});
