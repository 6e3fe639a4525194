import type { PlacePin } from "@/lib/place-pins";

export interface SelectOptions {
  // The user chose the pin on the map: the explorer also opens the memory capsule.
  immersive?: boolean;
}

// What the explorer hands either map view.
export interface MapViewProps {
  pins: PlacePin[];
  selectedPinId: string | null;
  onSelectPinId: (id: string, options?: SelectOptions) => void;
  autoTour: boolean;
}

export interface GlobeViewProps extends MapViewProps {
  spin: boolean;
  onFallbackToFlat: () => void;
}

export interface FlatViewProps extends MapViewProps {
  heat: boolean;
  // Pixels at the top of the view that the explorer's controls cover.
  overlayTop: number;
  showCoverage: boolean;
  // Summed pin counts by country name.
  countryCoverageByName: ReadonlyMap<string, number>;
}
