import { geoPath, type GeoProjection } from "d3-geo";
import type { CountryIndex, Country } from "@/lib/world-map";
import { readFlatMapSize } from "@/platform";
import { worldProjection } from "./flat-projection";

export interface CountryPath {
  country: Country;
  d: string;
}

// The outlines of the last projection drawn: leaving the map and coming back to it at
// the same size draws them again without tracing every country's shape again.
let last: { index: CountryIndex; key: string; paths: CountryPath[] } | null = null;

// A projection's drawing is fixed by its scale, its offset, its rotation and its
// precision: the same four give the same paths.
const projectionKey = (projection: GeoProjection) =>
  JSON.stringify([projection.scale(), projection.translate(), projection.rotate(), projection.precision()]);

// Every country's outline in the projection, without those it leaves empty.
export function countryPaths(index: CountryIndex, projection: GeoProjection): CountryPath[] {
  const key = projectionKey(projection);
  if (last?.index === index && last.key === key) return last.paths;
  const path = geoPath(projection);
  const paths = index.countries.map((country) => ({ country, d: path(country.shape) ?? "" })).filter((c) => c.d !== "");
  last = { index, key, paths };
  return paths;
}

// Whether the outlines in the projection are traced already, so drawing them costs
// nothing.
export function hasCountryPaths(index: CountryIndex, projection: GeoProjection): boolean {
  return last?.index === index && last.key === projectionKey(projection);
}

// Traces the world's outlines at the size the map was last laid out at, ahead of its
// first visit of the page: at that size its first frame then draws them at once.
export function traceLastOutlines(index: CountryIndex): void {
  const size = readFlatMapSize();
  if (size && index.countries.length > 0) countryPaths(index, worldProjection(size.width, size.height));
}
