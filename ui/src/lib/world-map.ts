// Country shapes from the bundled world atlas (TopoJSON): the index of countries by
// name and id with their bounding boxes, and finding the country a point lies in: by
// bounding box first, then by the shape itself.

import { geoContains } from "d3-geo";
import type { Feature, FeatureCollection, Geometry } from "geojson";
import { feature } from "topojson-client";
import { kPinnedPlace, type PlacePin } from "./place-pins";
import { sphericalBox } from "./spherical-box";

export type CountryShape = Feature<Geometry, { name?: string }>;

export interface Country {
  name: string;
  id: string | null;
  shape: CountryShape;
  // [[west, south], [east, north]], a box that holds the shape (spherical-box.ts); west
  // > east for a box across the antimeridian.
  bounds: [[number, number], [number, number]];
}

export interface CountryIndex {
  countries: Country[];
  // By trimmed name; a later country of the same name replaces an earlier one.
  byName: Map<string, Country>;
  byId: Map<string, Country>;
}

const kWholeWorld: Country["bounds"] = [
  [-180, -90],
  [180, 90],
];

// A TopoJSON topology with its countries' collection.
interface CountriesTopology {
  type: "Topology";
  objects: { countries: object };
}

function isTopology(value: unknown): value is CountriesTopology {
  const objects = (value as { objects?: Record<string, unknown> } | null)?.objects;
  return (value as { type?: unknown } | null)?.type === "Topology" && typeof objects?.countries === "object";
}

function boundsOf(shape: CountryShape): Country["bounds"] {
  const bounds = sphericalBox(shape);
  return bounds.flat().every(Number.isFinite) ? bounds : kWholeWorld;
}

// The countries of an atlas; anything that is not one gives none.
export function countriesOf(atlas: unknown): Country[] {
  if (!isTopology(atlas)) return [];
  const collection = feature(atlas, atlas.objects.countries) as FeatureCollection<Geometry, { name?: string }>;
  return collection.features.map((shape) => ({
    name: String(shape.properties?.name ?? "").trim(),
    id: shape.id === undefined || shape.id === null ? null : String(shape.id),
    shape,
    bounds: boundsOf(shape),
  }));
}

export function countryIndexOf(atlas: unknown): CountryIndex {
  const countries = countriesOf(atlas);
  const byName = new Map<string, Country>();
  const byId = new Map<string, Country>();
  for (const country of countries) {
    if (country.name !== "") byName.set(country.name, country);
    if (country.id !== null) byId.set(country.id, country);
  }
  return { countries, byName, byId };
}

// The country whose name equals the given one, both trimmed; case counts.
export function countryByName(index: CountryIndex, name: string): Country | null {
  return index.byName.get(name.trim()) ?? null;
}

function inBounds(bounds: Country["bounds"], lon: number, lat: number): boolean {
  const [[west, south], [east, north]] = bounds;
  if (lat < south || lat > north) return false;
  return west <= east ? lon >= west && lon <= east : lon >= west || lon <= east;
}

// The first country, in atlas order, that holds the position.
export function countryAt(countries: Country[], lon: number, lat: number): Country | null {
  return countries.find((c) => inBounds(c.bounds, lon, lat) && geoContains(c.shape, [lon, lat])) ?? null;
}

// The country a place label names: its last non-empty comma-separated part. The label
// of a located item without a place text names no place, so no country either.
export function countryPartOfLabel(label: string): string | null {
  if (label === kPinnedPlace) return null;
  const parts = label
    .split(",")
    .map((part) => part.trim())
    .filter((part) => part !== "");
  return parts.at(-1) ?? null;
}

// The country a pin stands for: the one its label names, else, for a pin of GPS
// positions without place names (the library before place look-ups), the outline's
// country at its position; null in the open sea.
export function countryOfPin(pin: Pick<PlacePin, "label" | "lat" | "lon">, countries: Country[]): string | null {
  return countryPartOfLabel(pin.label) ?? (countryAt(countries, pin.lon, pin.lat)?.name || null);
}

// A country name as the country-code table keys it: trimmed, lower-cased, runs of
// blanks as one.
export function countryKey(name: string): string {
  return name.trim().toLowerCase().replace(/\s+/g, " ");
}
