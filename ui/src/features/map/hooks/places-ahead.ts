import { preloadFlatMapData } from "@/components/places/map-data";
import { AskedAhead } from "@/lib/asked-ahead";
import { core } from "@/platform";
import { useAppStore } from "@/store/app-store";
import type { MapPlaces, MediaFilter } from "@/types/records";

// The map's places are asked for the moment the map tab is chosen, before its screen is
// laid out and drawn: the core counts them meanwhile.
const places = new AskedAhead<MediaFilter, MapPlaces>((filter) => core.getMapPlaces(filter));

// The answer asked ahead for this filter, taken once; else a request of its own.
export function mapPlacesFor(filter: MediaFilter): Promise<MapPlaces> {
  return places.answerFor(filter);
}

// Asks ahead each time the tab becomes the map (for every capture year, the filter the
// screen opens with), and starts reading the flat map's code and world outline if the
// page's idle periods have not yet: a tab clicked while the page starts sends for them
// with its places instead of once its screen is laid out. Returns the call that stops it.
export function askMapPlacesOnTab(): () => void {
  return useAppStore.subscribe((state, before) => {
    if (state.tab !== "map" || before.tab === "map") return;
    places.askNow({});
    void import("../flat/flat-places-map").catch(() => undefined);
    preloadFlatMapData();
  });
}
