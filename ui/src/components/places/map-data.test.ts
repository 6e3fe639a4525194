import { renderHook, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";

const paris = { type: "Feature", geometry: { type: "Point", coordinates: [2.35, 48.86] }, properties: { LABELRANK: 1, NAME: "Paris" } };
const loadCities = vi.fn(() => Promise.resolve({ type: "FeatureCollection", features: [paris] }));
vi.mock("@/platform/map-data", () => ({
  loadCities,
  loadWorldAtlas: () => Promise.reject(new Error("not served")),
  loadCountryCodes: () => Promise.reject(new Error("not served")),
  loadRegions: () => Promise.reject(new Error("not served")),
}));

const { useCityList } = await import("./map-data");
const names = (cities: { props: Record<string, unknown> }[]) => cities.map((c) => c.props.NAME);

describe("the map data a view draws", () => {
  it("is there from a later view's first drawing once it has arrived, read once", async () => {
    const first = renderHook(() => useCityList());
    expect(first.result.current).toEqual([]);
    await waitFor(() => expect(names(first.result.current)).toEqual(["Paris"]));

    const later = renderHook(() => useCityList());
    expect(names(later.result.current)).toEqual(["Paris"]);
    expect(loadCities).toHaveBeenCalledTimes(1);
  });
});
