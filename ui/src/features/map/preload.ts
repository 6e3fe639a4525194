import { preloadFlatMapData } from "@/components/places/map-data";
import { drawsInSoftwareOnce } from "./map-mode";

// What the map tab needs before it can draw its first pin: the flat view's code and the
// world's outline and cities; and which map opens (its WebGL probe). Asked for ahead,
// once the page has nothing else to do, so that the tab's first visit draws at once
// instead of fetching and deriving them then.
export function preloadMapScreen(): void {
  drawsInSoftwareOnce();
  void import("./flat/flat-places-map").catch(() => undefined);
  preloadFlatMapData();
}
