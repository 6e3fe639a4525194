import { renderHook } from "@testing-library/react";
import type { Map as MapLibreMap } from "maplibre-gl";
import { describe, expect, it, vi } from "vitest";
import type { PlacePin } from "@/lib/place-pins";
import { useFlyToSelected } from "./use-globe-camera";

const oslo: PlacePin = { label: "Oslo", lat: 59.9, lon: 10.7, count: 3 };
const rome: PlacePin = { label: "Rome", lat: 41.9, lon: 12.5, count: 8 };

describe("the globe's camera", () => {
  it("flies to each newly selected place, not again for the same place, keeping a closer zoom", () => {
    const map = { flyTo: vi.fn(), getZoom: vi.fn(() => 2) };
    const ref = { current: map as unknown as MapLibreMap };
    const { rerender } = renderHook(({ selected }) => useFlyToSelected(ref, selected), { initialProps: { selected: null as PlacePin | null } });
    rerender({ selected: oslo });
    rerender({ selected: { ...oslo, count: 9 } });
    map.getZoom.mockReturnValue(6);
    rerender({ selected: rome });
    expect(map.flyTo.mock.calls.map(([options]) => [options.center, options.zoom])).toEqual([
      [[10.7, 59.9], 4.4],
      [[12.5, 41.9], 6],
    ]);
  });
});
