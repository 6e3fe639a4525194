import { usePlacePins } from "@/components/places/use-place-pins";
import { useT } from "@/lib/i18n/i18n";
import type { MediaFilter, MediaItem } from "@/types/records";
import { useMapItems } from "../hooks/use-map-items";
import { PlacesExplorer } from "./places-explorer";

export interface MapScreenProps {
  mapRefreshNonce: number;
  placeNamesOnlineLookup: boolean;
  placesMapModePref: string;
  onPlacesMapModeChange: (mode: "globe" | "flat") => void;
  onMediaItemUpdated: (item: MediaItem) => void;
  onProtectedToggle: (id: number, value: boolean) => void;
  onOpenLibraryWithFilter: (filter: MediaFilter) => void;
  onBack: () => void;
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
