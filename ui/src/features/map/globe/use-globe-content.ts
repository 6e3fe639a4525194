import type { GeoJSONSource, Map as MapLibreMap } from "maplibre-gl";
import { useEffect, useEffectEvent, useMemo, type RefObject } from "react";
import { pinId, type PlacePin } from "@/lib/place-pins";
import { cityLabelText, pinFeatures } from "./globe-style";

// What the globe draws over its imagery: the pins, set again whenever their ids change
// once the style has loaded, and the city names in the interface language.
export function useGlobeContent(mapRef: RefObject<MapLibreMap | null>, loaded: boolean, pins: PlacePin[], language: string): void {
  const pinKey = useMemo(() => pins.map(pinId).join("|"), [pins]);
  const setPins = useEffectEvent((map: MapLibreMap) => {
    void (map.getSource("pins") as GeoJSONSource | undefined)?.setData(pinFeatures(pins));
  });
  useEffect(() => {
    const map = mapRef.current;
    if (loaded && map) setPins(map);
  }, [mapRef, loaded, pinKey]);

  useEffect(() => {
    const map = mapRef.current;
    if (!map) return;
    const switchLabels = () => map.setLayoutProperty("cities-label", "text-field", cityLabelText(language));
    if (map.isStyleLoaded()) {
      switchLabels();
      return;
    }
    map.once("styledata", switchLabels);
    return () => {
      map.off("styledata", switchLabels);
    };
  }, [mapRef, language]);
}
