import { geoEqualEarth } from "d3-geo";
import { describe, expect, it } from "vitest";
import type { Country, CountryIndex } from "@/lib/world-map";
import { countryPaths, hasCountryPaths } from "./country-paths";

const square: Country = {
  name: "Squareland",
  id: "SQL",
  shape: { type: "Feature", properties: { name: "Squareland" }, geometry: { type: "Polygon", coordinates: [[[0, 0], [0, 10], [10, 10], [10, 0], [0, 0]]] } },
  bounds: [[0, 0], [10, 10]],
};
const index: CountryIndex = { countries: [square], byName: new Map([["Squareland", square]]), byId: new Map([["SQL", square]]) };
const world = (scale: number, rotate = 0) => geoEqualEarth().scale(scale).translate([400, 300]).rotate([rotate, 0]).precision(0.5);

describe("countryPaths", () => {
  it("draws the outlines again only for another projection", () => {
    expect(hasCountryPaths(index, world(150))).toBe(false);
    const first = countryPaths(index, world(150));
    expect(first.map((p) => p.country.name)).toEqual(["Squareland"]);
    expect(hasCountryPaths(index, world(150))).toBe(true);
    expect(countryPaths(index, world(150))).toBe(first);
    for (const other of [world(300), world(150, -40)]) {
      const drawn = countryPaths(index, other);
      expect(drawn).not.toBe(first);
      expect(drawn[0].d).not.toBe(first[0].d);
    }
    expect(hasCountryPaths(index, world(150))).toBe(false);
  });
});

describe("the outlines traced ahead", () => {
  it("are those of the world at the size the map was last laid out at, and none without one", async () => {
    const { freshState } = await import("@/testing/fresh-state");
    const { worldProjection } = await import("./flat-projection");
    const { traceLastOutlines } = await import("./country-paths");
    const host = freshState();
    traceLastOutlines(index);
    expect(hasCountryPaths(index, worldProjection(900, 600))).toBe(false);
    host.storage.set("sorvi.flatMapSize", "900x600");
    traceLastOutlines(index);
    expect(hasCountryPaths(index, worldProjection(900, 600))).toBe(true);
  });
});
