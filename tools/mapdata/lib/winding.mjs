// Ring orientation of polygons in longitude/latitude. Spherical renderers (d3-geo and
// its kin) read a clockwise outer ring as "this area" and a counter-clockwise one as
// "everything but this area", so outer rings must run clockwise and holes against it.

// Twice the signed planar area; negative for a clockwise ring (y pointing north).
export function signedArea(ring) {
  let sum = 0;
  for (let i = 0; i + 1 < ring.length; i++) sum += ring[i][0] * ring[i + 1][1] - ring[i + 1][0] * ring[i][1];
  return sum;
}

// A ring that jumps across the 180th meridian has no meaningful planar orientation.
export function crossesAntimeridian(ring) {
  return ring.some((p, i) => i > 0 && Math.abs(p[0] - ring[i - 1][0]) > 180);
}

export function windsAsExpected(ring, outer) {
  return crossesAntimeridian(ring) || (outer ? signedArea(ring) <= 0 : signedArea(ring) >= 0);
}

// The polygon's rings, reversed where they run the wrong way.
export function rewound(polygon) {
  return polygon.map((ring, i) => (windsAsExpected(ring, i === 0) ? ring : [...ring].reverse()));
}
