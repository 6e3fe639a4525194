import { readFileSync } from "node:fs";
import { join } from "node:path";
import { geoBounds, geoContains } from "d3-geo";
import { describe, expect, it } from "vitest";
import { kPinnedPlace } from "./place-pins";
import { countryAt, countryByName, countryIndexOf, countryKey, countryPartOfLabel } from "./world-map";

// The world outline the interface ships.
const atlas: unknown = JSON.parse(readFileSync(join(import.meta.dirname, "../../public/flat/countries-110m.json"), "utf8"));
const index = countryIndexOf(atlas);

describe("the country index", () => {
  it("holds every country of the outline by name and by id", () => {
    expect(index.countries).toHaveLength(177);
    expect(countryByName(index, "  France ")?.id).toBe("250");
    expect(index.byId.get("242")?.name).toBe("Fiji");
    expect(countryByName(index, "france")).toBeNull();
    expect(countryIndexOf({ type: "nothing" }).countries).toEqual([]);
  });

  it.each([
    ["Paris", 2.35, 48.86, "France"],
    ["Fiji, east of the antimeridian", -179.9, -16.3, "Fiji"],
    ["Fiji, west of it", 178.4, -17.8, "Fiji"],
    ["Chukotka", -175, 66, "Russia"],
    ["Siberia", 100, 60, "Russia"],
    ["the open Pacific", -140, 0, null],
  ])("finds the country at %s", (_, lon, lat, name) => {
    expect(countryAt(index.countries, lon, lat)?.name ?? null).toBe(name);
  });
});

describe("the country boxes", () => {
  it("hold each country as d3 bounds it on the sphere, as tight in latitude", () => {
    for (const { name, shape, bounds } of index.countries) {
      const [[west, south], [east, north]] = geoBounds(shape);
      const [[boxWest, boxSouth], [boxEast, boxNorth]] = bounds;
      if (west <= east) expect([boxWest <= west, boxEast >= east], name).toEqual([true, true]);
      else expect([boxWest, boxEast], name).toEqual([-180, 180]);
      expect(south - boxSouth, name).toBeGreaterThanOrEqual(0);
      expect(south - boxSouth, name).toBeLessThan(0.011);
      expect(boxNorth - north, name).toBeGreaterThanOrEqual(0);
      expect(boxNorth - north, name).toBeLessThan(0.011);
    }
  });

  it("find the country that testing every shape finds, the poles included", () => {
    const points: [number, number][] = [
      [0, 90],
      [0, -90],
      [139.27, -89.99],
      [-150, -86],
    ];
    for (let lon = -175; lon < 180; lon += 10) for (let lat = -85; lat < 90; lat += 10) points.push([lon, lat]);
    const found = points.map(([lon, lat]) => countryAt(index.countries, lon, lat)?.name ?? null);
    const everyShape = points.map((point) => index.countries.find((country) => geoContains(country.shape, point))?.name ?? null);
    expect(found).toEqual(everyShape);
    expect(found.slice(0, 4)).toEqual([null, "Antarctica", "Antarctica", "Antarctica"]);
  });
});

describe("country names", () => {
  it.each([
    ["Paris, France", "France"],
    ["France", "France"],
    [" Lyon ,  France  , ", "France"],
    [" , ", null],
    [kPinnedPlace, null],
  ])("the country part of %j is %j", (label, part) => {
    expect(countryPartOfLabel(label)).toBe(part);
  });

  it.each([
    [" Bosnia  and   Herz. ", "bosnia and herz."],
    ["Côte d'Ivoire", "côte d'ivoire"],
  ])("keys %j as %j", (name, key) => {
    expect(countryKey(name)).toBe(key);
  });
});
