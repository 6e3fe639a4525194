import { renderHook } from "@testing-library/react";
import type { Map as MapLibreMap } from "maplibre-gl";
import { describe, expect, it, vi } from "vitest";
import type { PlacePin } from "@/lib/place-pins";
import { cityLabelText } from "./globe-style";
import { useGlobeContent } from "./use-globe-content";

function fakeMap(styleLoaded: boolean) {
  const setData = vi.fn();
  const map = {
    getSource: (name: string) => (name === "pins" ? { setData } : undefined),
    setLayoutProperty: vi.fn(),
    isStyleLoaded: () => styleLoaded,
    once: vi.fn(),
    off: vi.fn(),
  };
  return { map, setData, ref: { current: map as unknown as MapLibreMap } };
}

const oslo: PlacePin = { label: "Oslo", lat: 59.9, lon: 10.7, count: 3 };
const rome: PlacePin = { label: "Rome", lat: 41.9, lon: 12.5, count: 8 };

describe("what the globe draws", () => {
  it("sets the pins once the style has loaded, and again only when other pins show", () => {
    const { setData, ref } = fakeMap(true);
    const { rerender } = renderHook(({ loaded, pins }) => useGlobeContent(ref, loaded, pins, "en"), { initialProps: { loaded: false, pins: [oslo] } });
    expect(setData).not.toHaveBeenCalled();
    rerender({ loaded: true, pins: [oslo] });
    rerender({ loaded: true, pins: [{ ...oslo, count: 4 }] });
    rerender({ loaded: true, pins: [oslo, rome] });
    expect(setData.mock.calls.map(([data]) => data.features.map((f: { properties: { label: string } }) => f.properties.label))).toEqual([["Oslo"], ["Oslo", "Rome"]]);
  });

  it("names the cities in the interface language, waiting for the style when it is still loading", () => {
    const loaded = fakeMap(true);
    renderHook(() => useGlobeContent(loaded.ref, false, [], "fi"));
    expect(loaded.map.setLayoutProperty.mock.calls).toEqual([["cities-label", "text-field", cityLabelText("fi")]]);

    const loading = fakeMap(false);
    const { rerender } = renderHook(({ language }) => useGlobeContent(loading.ref, false, [], language), { initialProps: { language: "fi" } });
    expect(loading.map.setLayoutProperty).not.toHaveBeenCalled();
    const [[event, waiting]] = loading.map.once.mock.calls;
    expect(event).toBe("styledata");
    // A second language before the style loaded: the first no longer waits.
    rerender({ language: "de" });
    expect(loading.map.off).toHaveBeenCalledWith("styledata", waiting);
    loading.map.once.mock.calls[1][1]();
    expect(loading.map.setLayoutProperty.mock.calls).toEqual([["cities-label", "text-field", cityLabelText("de")]]);
  });
});
