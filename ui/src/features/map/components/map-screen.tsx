import { usePlacePins } from "@/components/places/use-place-pins";
import { useT } from "@/lib/i18n/i18n";
import { useMapItems } from "../hooks/use-map-items";
import { PlacesExplorer, type PlacesExplorerProps } from "./places-explorer";

export interface MapScreenProps extends Omit<PlacesExplorerProps, "items" | "pins" | "coordinatesLoading" | "hint"> {
  mapRefreshNonce: number;
  placeNamesOnlineLookup: boolean;
}

// The map tab: the items with a position or a place name, loaded at every refresh,
// made into place pins for the explorer.
export function MapScreen({ mapRefreshNonce, placeNamesOnlineLookup, ...explorer }: MapScreenProps) {
  const t = useT();
  const { items, loading } = useMapItems(mapRefreshNonce);
  const places = usePlacePins(items, placeNamesOnlineLookup);
  const hint = loading ? t("placesExplorer.loadingMapData") : places.hint;
  return <PlacesExplorer items={items} pins={places.pins} coordinatesLoading={loading || places.loading} hint={hint} {...explorer} />;
}
