// How the memories screen's small places map frames its pins: which view (a city, a
// region or a whole country, several countries, the world), which projection and
// margin, the title, and the clusters pins close on screen are drawn as.

import { geoEqualEarth, geoMercator, type GeoProjection } from "d3-geo";
import type { Feature, Geometry, MultiPoint } from "geojson";
import { kPinColours } from "@/lib/map/pin-colours";
import type { PlacePin } from "@/lib/place-pins";
import { countryAt, countryOfPin, type Country } from "@/lib/world-map";

export type MapView = "world" | "multi" | "country" | "regional" | "city";

export const kClusterColours = kPinColours;
const kClusterRadius = 14;
const kMargins: Record<MapView, number> = { city: 10, regional: 14, country: 12, multi: 16, world: 18 };

// The country every pin stands for (by its label, else by the outline at a pin of GPS
// positions without a place name), or null when they differ or one has none.
export function sharedCountry(pins: PlacePin[], countries: Country[]): string | null {
  if (pins.length === 0) return null;
  const first = countryOfPin(pins[0], countries);
  return first !== null && pins.every((pin) => countryOfPin(pin, countries) === first) ? first : null;
}

function span(pins: PlacePin[]): { lat: number; lon: number } {
  const lats = pins.map((p) => p.lat);
  const lons = pins.map((p) => p.lon);
  return { lat: Math.max(...lats) - Math.min(...lats), lon: Math.max(...lons) - Math.min(...lons) };
}

export function mapViewOf(pins: PlacePin[], country: string | null): MapView {
  if (pins.length === 0) return "world";
  const extent = span(pins);
  if (extent.lat < 0.3 && extent.lon < 0.3) return "city";
  if (country !== null && extent.lat < 5 && extent.lon < 5) return "regional";
  if (country !== null) return "country";
  if (pins.length >= 2 && (extent.lat > 80 || extent.lon > 160)) return "world";
  return "multi";
}

export interface Framing {
  view: MapView;
  projection: GeoProjection;
  // The country the first pin lies in, drawn highlighted (city, regional and country views).
  highlighted: Country | null;
}

// The projection fitted into a box of the given size.
export function frameMap(pins: PlacePin[], countries: Country[], width: number, height: number): Framing {
  const view = mapViewOf(pins, sharedCountry(pins, countries));
  const projection = view === "world" || view === "multi" ? geoEqualEarth() : geoMercator();
  const margin = kMargins[view];
  const closeUp = view === "city" || view === "regional" || view === "country";
  const highlighted = closeUp && pins.length > 0 ? countryAt(countries, pins[0].lon, pins[0].lat) : null;
  const extent: [[number, number], [number, number]] = [
    [margin, margin],
    [Math.max(margin + 1, width - margin), Math.max(margin + 1, height - margin)],
  ];
  let target: Feature<Geometry> | { type: "Sphere" };
  if (highlighted) target = highlighted.shape;
  else if (pins.length > 0) {
    const points: MultiPoint = { type: "MultiPoint", coordinates: pins.map((p) => [p.lon, p.lat]) };
    target = { type: "Feature", geometry: points, properties: {} };
  } else target = { type: "Sphere" };
  projection.fitExtent(extent, target as Feature<Geometry>);
  // A single point has no extent to fit; keep the world's scale around it instead.
  if (!highlighted && pins.length > 0 && span(pins).lat === 0 && span(pins).lon === 0) {
    projection.scale(Math.min(width, height)).center([pins[0].lon, pins[0].lat]).translate([width / 2, height / 2]);
  }
  return { view, projection, highlighted };
}

export interface MapTitleNames {
  plain: string;
  country: (name: string) => string;
  worldwide: string;
  multi: (count: number) => string;
}

export function mapTitle(pins: PlacePin[], framing: Pick<Framing, "view" | "highlighted">, names: MapTitleNames, countries: Country[]): string {
  if (pins.length === 0) return names.plain;
  const name = framing.highlighted?.name || sharedCountry(pins, countries);
  if (framing.view === "world") return names.worldwide;
  if (framing.view === "multi") {
    const named = new Set(pins.flatMap((p) => countryOfPin(p, countries) ?? []));
    return named.size === 0 ? names.plain : names.multi(Math.min(99, named.size));
  }
  return name ? names.country(name) : names.plain;
}

export interface PinCluster {
  x: number;
  y: number;
  pins: PlacePin[];
  colour: string;
}

// Pins projected to the screen; each joins the first cluster whose first pin lies within
// 14 pixels, else starts one.
export function clusterPins(pins: PlacePin[], project: (lonLat: [number, number]) => [number, number] | null): PinCluster[] {
  const clusters: PinCluster[] = [];
  for (const pin of pins) {
    const point = project([pin.lon, pin.lat]);
    if (!point || !Number.isFinite(point[0]) || !Number.isFinite(point[1])) continue;
    const near = clusters.find((c) => Math.hypot(c.x - point[0], c.y - point[1]) <= kClusterRadius);
    if (near) near.pins.push(pin);
    else clusters.push({ x: point[0], y: point[1], pins: [pin], colour: kClusterColours[clusters.length % kClusterColours.length] });
  }
  return clusters;
}
