// The flat map's Equal Earth projections: the world's, fitted to the view with a
// padding of 18 pixels, and one fitted the same way to a focused country.

import { geoArea, geoBounds, geoContains, geoDistance, geoEqualEarth, type GeoPermissibleObjects, type GeoProjection } from "d3-geo";
import type { Feature, Geometry, MultiPoint, MultiPolygon } from "geojson";
import { kFlat, kNoInsets, type ViewInsets } from "./flat-geometry";

// The world's rectangle, longitudes -179.99 to 179.99 and latitudes -85 to 85, as
// points along its edges: a polygon that large would be read as great-circle arcs.
function worldRectangle(): MultiPoint {
  const coordinates: [number, number][] = [];
  for (let lon = -179.99; lon <= 179.99; lon += 359.98 / 36) coordinates.push([lon, 85], [lon, -85]);
  for (let lat = -85; lat <= 85; lat += 170 / 34) coordinates.push([-179.99, lat], [179.99, lat]);
  return { type: "MultiPoint", coordinates };
}

const kWorld = worldRectangle();

// The longitude a shape across the antimeridian (Russia, Fiji) is centred on, or 0
// for any other shape. Drawn about longitude 0, such a shape is cut at the map's two
// edges and its frame is the whole world's width.
export function centreLongitude(target: GeoPermissibleObjects): number {
  const [[west], [east]] = geoBounds(target);
  if (!(Number.isFinite(west) && Number.isFinite(east)) || west <= east) return 0;
  const centre = west + (east + 360 - west) / 2;
  return centre > 180 ? centre - 360 : centre;
}

// Equal Earth about a central longitude (a shape across the antimeridian is drawn
// whole, in the middle, about its own), fitted with the padding inside the part of the
// view the insets leave free.
export function fittedProjection(
  target: GeoPermissibleObjects,
  width: number,
  height: number,
  centre = 0,
  insets: ViewInsets = kNoInsets,
): GeoProjection {
  const pad = kFlat.fitPadding;
  const top = pad + insets.top;
  return geoEqualEarth()
    .rotate([-centre, 0])
    .precision(0.5)
    .fitExtent(
      [
        [pad, top],
        [Math.max(pad + 1, width - pad - insets.right), Math.max(top + 1, height - pad)],
      ],
      target,
    );
}

export const worldProjection = (width: number, height: number) => fittedProjection(kWorld, width, height);

type Ring = [number, number][];

function polygonsOf(shape: Feature<Geometry>): { type: "Polygon"; coordinates: Ring[] }[] {
  return shape.geometry?.type === "MultiPolygon" ? shape.geometry.coordinates.map((rings) => ({ type: "Polygon", coordinates: rings as Ring[] })) : [];
}

// Parts of a country this close to its largest part belong to its frame: Kaliningrad
// to Russia's, Corsica to France's.
const kNearPartKm = 500;

const kEarthRadiusKm = 6371;
// Five degrees of latitude are more than kNearPartKm: corners farther apart than that
// north or south are never near.
const kNearPartDegrees = 5;

// Whether any corner of the part's outer ring lies within kNearPartKm of one of the
// given corners.
function isNear(part: { type: "Polygon"; coordinates: Ring[] }, corners: [number, number][]): boolean {
  const [[, south], [, north]] = geoBounds(part);
  const candidates = corners.filter(([, lat]) => lat >= south - kNearPartDegrees && lat <= north + kNearPartDegrees);
  return part.coordinates[0].some((p) => candidates.some((q) => geoDistance(p, q) * kEarthRadiusKm <= kNearPartKm));
}

// Which parts of a focused country its projection frames: the largest one, those near
// it and every other one that holds a pin; null for the whole shape (a country of one
// part). A country's far-off parts (French Guiana for France, Alaska and Hawaii for
// the United States) would otherwise make the frame mostly ocean.
export function framedParts(shape: Feature<Geometry>, pins: { lon: number; lat: number }[]): number[] | null {
  const parts = polygonsOf(shape);
  if (parts.length < 2) return null;
  const areas = parts.map((part) => geoArea(part));
  const largest = areas.indexOf(Math.max(...areas));
  const mainland = parts[largest].coordinates[0];
  return parts.flatMap((part, index) => {
    if (index === largest || isNear(part, mainland)) return [index];
    const [[west, south], [east, north]] = geoBounds(part);
    const holdsPin = pins.some((pin) => {
      if (pin.lat < south || pin.lat > north) return false;
      if (west <= east ? pin.lon < west || pin.lon > east : pin.lon < west && pin.lon > east) return false;
      return geoContains(part, [pin.lon, pin.lat]);
    });
    return holdsPin ? [index] : [];
  });
}

// The shape made of the chosen parts (all of it for null).
export function shapeParts(shape: Feature<Geometry>, parts: number[] | null): GeoPermissibleObjects {
  if (parts === null) return shape;
  const polygons = polygonsOf(shape);
  return { type: "MultiPolygon", coordinates: parts.map((index) => polygons[index].coordinates) } as MultiPolygon;
}
