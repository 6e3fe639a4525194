// The flat map's Equal Earth projections: the world's, fitted to the view with a
// padding of 18 pixels, and one fitted the same way to a focused country.

import { geoEqualEarth, type GeoPermissibleObjects, type GeoProjection } from "d3-geo";
import type { MultiPoint } from "geojson";
import { kFlat } from "./flat-geometry";

// The world's rectangle, longitudes -179.99 to 179.99 and latitudes -85 to 85, as
// points along its edges: a polygon that large would be read as great-circle arcs.
function worldRectangle(): MultiPoint {
  const coordinates: [number, number][] = [];
  for (let lon = -179.99; lon <= 179.99; lon += 359.98 / 36) coordinates.push([lon, 85], [lon, -85]);
  for (let lat = -85; lat <= 85; lat += 170 / 34) coordinates.push([-179.99, lat], [179.99, lat]);
  return { type: "MultiPoint", coordinates };
}

const kWorld = worldRectangle();

export function fittedProjection(target: GeoPermissibleObjects, width: number, height: number): GeoProjection {
  const pad = kFlat.fitPadding;
  return geoEqualEarth()
    .precision(0.5)
    .fitExtent(
      [
        [pad, pad],
        [Math.max(pad + 1, width - pad), Math.max(pad + 1, height - pad)],
      ],
      target,
    );
}

export const worldProjection = (width: number, height: number) => fittedProjection(kWorld, width, height);
