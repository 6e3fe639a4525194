import { core } from "@/platform";
import { useAppStore } from "@/store/app-store";
import type { MapPlaces, MediaFilter } from "@/types/records";

// The map's places are asked for the moment the map tab is chosen, before its screen is
// laid out and drawn: the core counts them meanwhile. The screen's first load takes that
// answer when it is for the same filter and was asked for just before.
const kFreshMs = 1500;

let ahead: { key: string; at: number; answer: Promise<MapPlaces> } | null = null;

function askAhead(filter: MediaFilter): void {
  const answer = core.getMapPlaces(filter);
  answer.catch(() => undefined); // the screen's load reports a failure
  ahead = { key: JSON.stringify(filter), at: Date.now(), answer };
}

// The answer asked ahead for this filter, taken once; else a request of its own.
export function mapPlacesFor(filter: MediaFilter): Promise<MapPlaces> {
  const taken = ahead;
  ahead = null;
  if (taken && taken.key === JSON.stringify(filter) && Date.now() - taken.at < kFreshMs) return taken.answer;
  return core.getMapPlaces(filter);
}

// Asks ahead each time the tab becomes the map (for every capture year, the filter the
// screen opens with); returns the call that stops it.
export function askMapPlacesOnTab(): () => void {
  return useAppStore.subscribe((state, before) => {
    if (state.tab === "map" && before.tab !== "map") askAhead({});
  });
}
