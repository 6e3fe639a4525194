// Country shapes from the bundled world atlas (TopoJSON), and finding the country a
// point lies in: by bounding box first, then by the shape itself.

import { geoBounds, geoContains } from "d3-geo";
import type { Feature, FeatureCollection, Geometry } from "geojson";
import { feature } from "topojson-client";
import type { GeometryCollection, Topology } from "topojson-specification";

export interface Country {
  name: string;
  shape: Feature<Geometry, { name?: string }>;
  // [[west, south], [east, north]]; west > east for a shape across the antimeridian.
  bounds: [[number, number], [number, number]];
}

function isTopology(value: unknown): value is Topology<{ countries: GeometryCollection<{ name?: string }> }> {
  const objects = (value as { objects?: Record<string, unknown> } | null)?.objects;
  return (value as { type?: unknown } | null)?.type === "Topology" && typeof objects?.countries === "object";
}

// The countries of an atlas; anything that is not one gives none.
export function countriesOf(atlas: unknown): Country[] {
  if (!isTopology(atlas)) return [];
  const collection = feature(atlas, atlas.objects.countries) as FeatureCollection<Geometry, { name?: string }>;
  return collection.features.map((shape) => ({
    name: String(shape.properties?.name ?? ""),
    shape,
    bounds: geoBounds(shape) as [[number, number], [number, number]],
  }));
}

function inBounds(bounds: Country["bounds"], lon: number, lat: number): boolean {
  const [[west, south], [east, north]] = bounds;
  if (lat < south || lat > north) return false;
  return west <= east ? lon >= west && lon <= east : lon >= west || lon <= east;
}

export function countryAt(countries: Country[], lon: number, lat: number): Country | null {
  return countries.find((c) => inBounds(c.bounds, lon, lat) && geoContains(c.shape, [lon, lat])) ?? null;
}
