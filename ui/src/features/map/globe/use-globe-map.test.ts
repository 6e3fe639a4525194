import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useGlobeMap, type GlobeMapOptions } from "./use-globe-map";

// A renderer that records its handlers, so tests can play its events.
const renderer = vi.hoisted(() => ({
  failToStart: false,
  last: null as null | {
    handlers: Map<string, (event?: unknown) => void>;
    styleLoaded: boolean;
    remove: ReturnType<typeof vi.fn>;
  },
}));

vi.mock("maplibre-gl", () => ({
  Map: class {
    handlers = new Map<string, (event?: unknown) => void>();
    styleLoaded = false;
    remove = vi.fn();
    canvas = document.createElement("canvas");
    constructor() {
      if (renderer.failToStart) throw new Error("Failed to initialize WebGL");
      renderer.last = this;
    }
    getCanvas = () => this.canvas;
    isStyleLoaded = () => this.styleLoaded;
    on(name: string, layerOrHandler: unknown, handler?: (event?: unknown) => void) {
      this.handlers.set(typeof layerOrHandler === "string" ? `${name}:${layerOrHandler}` : name, handler ?? (layerOrHandler as () => void));
    }
  },
}));

function mount() {
  const box = { current: document.createElement("div") };
  const initialProps: GlobeMapOptions = { language: "en", onSelectPinId: vi.fn(), onFallbackToFlat: vi.fn() };
  const hook = renderHook((options: GlobeMapOptions) => useGlobeMap(box, options), { initialProps });
  return { ...hook, initialProps };
}

const emit = (name: string, event?: unknown) => act(() => renderer.last!.handlers.get(name)!(event));

describe("the globe's renderer", () => {
  beforeEach(() => {
    renderer.failToStart = false;
    renderer.last = null;
    vi.spyOn(console, "error").mockImplementation(() => undefined);
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it("is loaded once its style is, hands clicked pins to the latest callback, and goes with the view", () => {
    const { result, rerender, unmount, initialProps } = mount();
    expect(result.current.loaded).toBe(false);
    emit("load");
    expect(result.current.loaded).toBe(true);
    const onSelectPinId = vi.fn();
    rerender({ ...initialProps, onSelectPinId });
    emit("click:pins-dot", { features: [{ properties: { id: "Oslo|59.9|10.7" } }] });
    expect(onSelectPinId.mock.calls).toEqual([["Oslo|59.9|10.7", { immersive: true }]]);
    expect(initialProps.onSelectPinId).not.toHaveBeenCalled();
    const removed = renderer.last!.remove;
    unmount();
    expect(removed).toHaveBeenCalledTimes(1);
    expect(result.current.mapRef.current).toBeNull();
  });

  it.each<[string, () => void]>([
    ["a renderer that cannot start", () => (renderer.failToStart = true)],
    ["a fatal renderer error", () => undefined],
  ])("falls back to the flat map once on %s", (_, arrange) => {
    arrange();
    const { initialProps } = mount();
    if (renderer.last) {
      emit("error", { error: new Error("WebGL context lost") });
      emit("webglcontextlost");
    }
    expect(initialProps.onFallbackToFlat).toHaveBeenCalledTimes(1);
  });

  it("falls back when the style never loads, and not for a passing error", () => {
    vi.useFakeTimers();
    const { initialProps } = mount();
    emit("error", { error: new Error("AbortError: tile request cancelled") });
    expect(initialProps.onFallbackToFlat).not.toHaveBeenCalled();
    act(() => vi.runAllTimers());
    expect(initialProps.onFallbackToFlat).toHaveBeenCalledTimes(1);
  });
});
