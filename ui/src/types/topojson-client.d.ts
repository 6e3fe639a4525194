// The one function of topojson-client the world atlas calls: an object of a TopoJSON
// topology as GeoJSON (a feature collection for a collection of geometries).
declare module "topojson-client" {
  import type { Feature, FeatureCollection } from "geojson";

  export function feature(topology: object, object: object): Feature | FeatureCollection;
}
