import { geoEqualEarth, geoPath } from "d3-geo";
import { describe, expect, it } from "vitest";
import type { Country, CountryIndex } from "@/lib/world-map";
import { countryPaths, readyWorldOutlines, worldOutlines, worldOutlineTransform } from "./country-paths";
import { worldProjection } from "./flat-projection";

function country(name: string, west: number, south: number): Country {
  const ring: [number, number][] = [[west, south], [west, south + 10], [west + 10, south + 10], [west + 10, south], [west, south]];
  return { name, id: name, shape: { type: "Feature", properties: { name }, geometry: { type: "Polygon", coordinates: [ring] } }, bounds: [[west, south], [west + 10, south + 10]] };
}

const indexOf = (countries: Country[]): CountryIndex => ({ countries, byName: new Map(countries.map((c) => [c.name, c])), byId: new Map() });
const index = indexOf([country("Squareland", 0, 0)]);
const world = (scale: number, rotate = 0) => geoEqualEarth().scale(scale).translate([400, 300]).rotate([rotate, 0]).precision(0.5);

describe("countryPaths", () => {
  it("draws the outlines again only for another projection", () => {
    const first = countryPaths(index, world(150));
    expect(first.map((p) => p.country.name)).toEqual(["Squareland"]);
    expect(countryPaths(index, world(150))).toBe(first);
    for (const other of [world(300), world(150, -40)]) {
      const drawn = countryPaths(index, other);
      expect(drawn).not.toBe(first);
      expect(drawn[0].d).not.toBe(first[0].d);
    }
  });
});

// The corners of a path's box after an SVG matrix(a 0 0 a e f).
function boxThrough(d: string, transform: string): number[] {
  const [a, , , , e, f] = /matrix\(([^)]*)\)/.exec(transform)![1].split(" ").map(Number);
  const numbers = d.match(/-?\d+(\.\d+)?(e-?\d+)?/g)!.map(Number);
  const xs = numbers.filter((_, i) => i % 2 === 0).map((x) => a * x + e);
  const ys = numbers.filter((_, i) => i % 2 === 1).map((y) => a * y + f);
  return [Math.min(...xs), Math.min(...ys), Math.max(...xs), Math.max(...ys)];
}

describe("the world's outlines", () => {
  it("are traced once, and drawn through the transform where the world map of any size puts them", async () => {
    const many = indexOf(Array.from({ length: 60 }, (_, k) => country(`Land ${k}`, -170 + 5 * k, -60 + 2 * k)));
    expect(readyWorldOutlines(many)).toBeNull();
    const traced = worldOutlines(many);
    expect(worldOutlines(many)).toBe(traced);
    const paths = await traced;
    expect(readyWorldOutlines(many)).toBe(paths);
    expect(paths.map((p) => p.country.name)).toEqual(many.countries.map((c) => c.name));
    for (const [width, height] of [[900, 600], [1600, 700], [420, 900], [3000, 1500]]) {
      const projection = worldProjection(width, height);
      for (const { country: land, d } of [paths[0], paths[31], paths[59]]) {
        const [[left, top], [right, bottom]] = geoPath(projection).bounds(land.shape);
        const drawn = boxThrough(d, worldOutlineTransform(projection));
        // Within a pixel: the tracing's curves are as precise as half a pixel at its size.
        [left, top, right, bottom].forEach((edge, k) => expect(Math.abs(drawn[k] - edge)).toBeLessThan(1));
      }
    }
  });
});
