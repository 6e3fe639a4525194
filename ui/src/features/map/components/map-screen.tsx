import { useMemo } from "react";
import { usePlaceEntryPins } from "@/components/places/use-place-pins";
import { useT } from "@/lib/i18n/i18n";
import { entryOfSpot } from "@/lib/place-pins";
import { rangeFilter } from "../explorer-figures";
import { useMapPlaces, useMapYears } from "../hooks/use-map-places";
import { useYearRange } from "../hooks/use-year-range";
import { PlacesExplorer, type PlacesExplorerProps } from "./places-explorer";

export interface MapScreenProps
  extends Omit<PlacesExplorerProps, "pins" | "coordinatesLoading" | "hint" | "years" | "yearsPending" | "range" | "onRange" | "places" | "filter" | "refreshNonce"> {
  mapRefreshNonce: number;
  placeNamesOnlineLookup: boolean;
}

const kNoYears: number[] = [];

// The map tab: the places of every item with a position or a place name as the core
// counts them for the chosen capture years, loaded at every refresh, made into pins.
export function MapScreen({ mapRefreshNonce, placeNamesOnlineLookup, ...explorer }: MapScreenProps) {
  const t = useT();
  const read = useMapYears(mapRefreshNonce);
  const years = read ?? kNoYears;
  const { range, chooseRange } = useYearRange(years);
  const filter = useMemo(() => rangeFilter(range, years), [range, years]);
  const { places, loading } = useMapPlaces(mapRefreshNonce, filter);
  const entries = useMemo(() => (places?.spots ?? []).map(entryOfSpot), [places]);
  const pinned = usePlaceEntryPins(entries, placeNamesOnlineLookup);
  const hint = loading ? t("placesExplorer.loadingMapData") : pinned.hint;
  return (
    <PlacesExplorer
      pins={loading ? [] : pinned.pins}
      coordinatesLoading={loading || pinned.loading}
      hint={hint}
      years={years}
      yearsPending={read === null}
      range={range}
      onRange={chooseRange}
      places={places}
      filter={filter}
      refreshNonce={mapRefreshNonce}
      {...explorer}
    />
  );
}
