import { geoContains } from "d3-geo";
import type { Feature, Geometry, Position } from "geojson";

// A longitude-latitude box that holds a shape on the sphere, where d3-geo draws and tests
// it: its edges are great-circle arcs, which bow towards the nearer pole between their
// ends, and a ring round a pole holds that pole. The latitudes are the shape's own
// extremes; the longitudes are those of its corners, or the whole circle for a shape
// with an edge across the 180th meridian or round a pole (where the tight box would
// wrap). A box, not the tightest one: a first test before the shape's own, made in one
// pass without the cost of d3's geoBounds.
export type Box = [[number, number], [number, number]];

const kRadians = Math.PI / 180;
// An arc spanning d radians of longitude bows by at most (d / 2)² / 4 radians beyond its
// higher end (the most where both ends lie on the 45th parallel): under a hundredth of a
// degree for an edge shorter than this many degrees, which the margin covers. Most
// edges are.
const kBowingSpan = 3;
const kMargin = 0.01;

interface Extent {
  west: number;
  east: number;
  south: number;
  north: number;
}

// The unit vector of a position.
function unit(lon: number, lat: number): [number, number, number] {
  const cosLat = Math.cos(lat * kRadians);
  return [cosLat * Math.cos(lon * kRadians), cosLat * Math.sin(lon * kRadians), Math.sin(lat * kRadians)];
}

// Widens the latitudes to the extremes of the great-circle arc from a to b: the highest
// point of the circle through them, or its lowest, where it lies on the arc.
function bowOf(a: Position, b: Position, extent: Extent): void {
  const [ax, ay, az] = unit(a[0], a[1]);
  const [bx, by, bz] = unit(b[0], b[1]);
  // The circle's normal, and the direction of its highest point: the pole's axis less its
  // part along the normal.
  const nx = ay * bz - az * by;
  const ny = az * bx - ax * bz;
  const nz = ax * by - ay * bx;
  const normSquared = nx * nx + ny * ny + nz * nz;
  if (normSquared < 1e-24) return;
  let hx = -nz * nx;
  let hy = -nz * ny;
  let hz = normSquared - nz * nz;
  const length = Math.hypot(hx, hy, hz);
  if (length < 1e-12) return;
  hx /= length;
  hy /= length;
  hz /= length;
  // The highest point lies on the arc when it is after a and before b along the circle;
  // the lowest (its opposite) when it is neither.
  const afterA = (ay * hz - az * hy) * nx + (az * hx - ax * hz) * ny + (ax * hy - ay * hx) * nz;
  const beforeB = (hy * bz - hz * by) * nx + (hz * bx - hx * bz) * ny + (hx * by - hy * bx) * nz;
  const top = Math.asin(Math.min(1, hz)) / kRadians;
  if (afterA >= 0 && beforeB >= 0) extent.north = Math.max(extent.north, top);
  if (afterA <= 0 && beforeB <= 0) extent.south = Math.min(extent.south, -top);
}

function ringsOf(geometry: Geometry | null): Position[][] {
  if (geometry?.type === "Polygon") return geometry.coordinates;
  if (geometry?.type === "MultiPolygon") return geometry.coordinates.flat();
  return [];
}

export function sphericalBox(shape: Feature<Geometry | null>): Box {
  const extent: Extent = { west: Infinity, east: -Infinity, south: Infinity, north: -Infinity };
  let wholeCircle = false;
  let roundAPole = false;
  // Plain loops and comparisons: the box is made once, before the code is optimised.
  for (const ring of ringsOf(shape.geometry)) {
    // How far the ring turns round the poles' axis, in degrees of longitude: a whole turn
    // for a ring round a pole, none for any other.
    let turn = 0;
    let lastLon = 0;
    for (let i = 0; i < ring.length; i += 1) {
      const point = ring[i];
      const lon = point[0];
      const lat = point[1];
      if (lon < extent.west) extent.west = lon;
      if (lon > extent.east) extent.east = lon;
      if (lat < extent.south) extent.south = lat;
      if (lat > extent.north) extent.north = lat;
      const step = lon - lastLon;
      lastLon = lon;
      if (i === 0) continue;
      const span = step < 0 ? -step : step;
      if (span >= 180) wholeCircle = true;
      else if (span > kBowingSpan) bowOf(ring[i - 1], point, extent);
      // An edge across the 180th meridian turns the short way round.
      turn += span <= 180 ? step : step < 0 ? step + 360 : step - 360;
    }
    if (Math.abs(turn) > 180) roundAPole = true;
  }
  let south = extent.south - kMargin;
  let north = extent.north + kMargin;
  // Only a shape with a ring round a pole can hold one; which it holds is d3's to say.
  // Asking every shape would cost more than the box.
  if (roundAPole) {
    if (geoContains(shape, [0, 90])) {
      north = 90;
      wholeCircle = true;
    }
    if (geoContains(shape, [0, -90])) {
      south = -90;
      wholeCircle = true;
    }
  }
  return wholeCircle
    ? [
        [-180, south],
        [180, north],
      ]
    : [
        [extent.west, south],
        [extent.east, north],
      ];
}
