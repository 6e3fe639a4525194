import { preloadFlatMapData } from "@/components/places/map-data";
import { AskedAhead } from "@/lib/asked-ahead";
import { core } from "@/platform";
import { useAppStore } from "@/store/app-store";
import type { MapPlaces, MediaFilter, MediaMonthCount } from "@/types/records";

// The map's places, and the months of its placed items (which give the year range
// control), are asked for the moment the map tab is chosen, before its screen is laid
// out and drawn: the core counts them meanwhile. Both come at about the same time, so
// the first pins are framed below the controls as they stay.
const places = new AskedAhead<MediaFilter, MapPlaces>((filter) => core.getMapPlaces(filter));
const placedMonths = new AskedAhead<null, MediaMonthCount[]>(() => core.getMediaMonths({ placed: true }));

// The answer asked ahead for this filter, taken once; else a request of its own.
export function mapPlacesFor(filter: MediaFilter): Promise<MapPlaces> {
  return places.answerFor(filter);
}

// The months of the placed items, asked ahead the same way.
export function mapMonths(): Promise<MediaMonthCount[]> {
  return placedMonths.answerFor(null);
}

// Asks ahead each time the tab becomes the map (the places for every capture year, the
// filter the screen opens with), and starts reading the flat map's code and world
// outline if the page's idle periods have not yet: a tab clicked while the page starts
// sends for them with its places instead of once its screen is laid out. Returns the
// call that stops it.
export function askMapPlacesOnTab(): () => void {
  return useAppStore.subscribe((state, before) => {
    if (state.tab !== "map" || before.tab === "map") return;
    places.askNow({});
    placedMonths.askNow(null);
    void import("../flat/flat-places-map").catch(() => undefined);
    preloadFlatMapData();
  });
}
