import { cityListOnce, countryIndexOnce } from "@/components/places/map-data";
import type { IdleStep } from "@/lib/idle-steps";
import { loadCities, loadWorldAtlas } from "@/platform/map-data";
import { probeSoftwareDrawing } from "./map-mode";

// What the map tab needs before it can draw its first pin, asked for ahead so that the
// tab's first visit draws at once instead of fetching and deriving it then: which map
// opens (its WebGL probe), the flat view's code, the world's outline and cities read,
// then each derived. Separate steps, each short, for the page's idle periods.
export function mapPreloadSteps(): IdleStep[] {
  return [
    probeSoftwareDrawing,
    () => import("./flat/flat-places-map"),
    () => Promise.all([loadWorldAtlas(), loadCities()]),
    countryIndexOnce,
    cityListOnce,
  ];
}
