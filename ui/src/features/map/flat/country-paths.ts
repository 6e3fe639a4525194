import { geoPath, type GeoProjection } from "d3-geo";
import type { CountryIndex, Country } from "@/lib/world-map";
import { runInSlices } from "@/lib/sliced-run";
import { worldProjection } from "./flat-projection";

export interface CountryPath {
  country: Country;
  d: string;
}

const tracedIn = (projection: GeoProjection) => {
  const path = geoPath(projection);
  return (country: Country): CountryPath => ({ country, d: path(country.shape) ?? "" });
};
const drawn = (paths: CountryPath[]) => paths.filter((c) => c.d !== "");

// The outlines of the last projection drawn: leaving the map and coming back to it in
// the same focus draws them again without tracing every country's shape again.
let last: { index: CountryIndex; key: string; paths: CountryPath[] } | null = null;

// A projection's drawing is fixed by its scale, its offset, its rotation and its
// precision: the same four give the same paths.
const projectionKey = (projection: GeoProjection) =>
  JSON.stringify([projection.scale(), projection.translate(), projection.rotate(), projection.precision()]);

// Every country's outline in the projection, without those it leaves empty.
export function countryPaths(index: CountryIndex, projection: GeoProjection): CountryPath[] {
  const key = projectionKey(projection);
  if (last?.index === index && last.key === key) return last.paths;
  const paths = drawn(index.countries.map(tracedIn(projection)));
  last = { index, key, paths };
  return paths;
}

// The world map of any size is the same drawing, scaled and moved: its outlines are
// traced once, at this size, and drawn through a transform. The size is that of a large
// window, so that the tracing's precision of half a pixel holds on any usual screen.
const kTracedWidth = 2048;
const kTracedHeight = 1024;
const traced = worldProjection(kTracedWidth, kTracedHeight);

let world: { index: CountryIndex; paths: Promise<CountryPath[]>; ready: CountryPath[] | null } | null = null;

// The world's outlines at the traced size, traced the first time a slice a frame, so that
// the pins of the map that waits for them are not held back. Not traced ahead, at the
// page's start: the work and the garbage it leaves would slow the screen shown then.
export function worldOutlines(index: CountryIndex): Promise<CountryPath[]> {
  if (world?.index !== index) {
    const entry: NonNullable<typeof world> = { index, paths: runInSlices(index.countries, tracedIn(traced)).then(drawn), ready: null };
    void entry.paths.then((paths) => {
      entry.ready = paths;
    });
    world = entry;
  }
  return world.paths;
}

// The world's outlines when traced already, or null.
export function readyWorldOutlines(index: CountryIndex): CountryPath[] | null {
  return world?.index === index ? world.ready : null;
}

// The transform that draws the outlines traced at the traced size in the world
// projection given (one made by worldProjection): Equal Earth fitted to a view differs
// from another fitting only in its scale and offset.
export function worldOutlineTransform(projection: GeoProjection): string {
  const ratio = projection.scale() / traced.scale();
  const [x, y] = projection.translate();
  const [tracedX, tracedY] = traced.translate();
  return `matrix(${ratio} 0 0 ${ratio} ${x - ratio * tracedX} ${y - ratio * tracedY})`;
}
