import { useEffect, useMemo, useState } from "react";
import { buildPins, hasPlaceName, labelsToResolve, pinHint, type LatLon, type PlacePin } from "@/lib/place-pins";
import { core } from "@/platform";
import type { MediaItem } from "@/types/records";

export interface PlacePins {
  pins: PlacePin[];
  loading: boolean;
  // Why there is no pin, or null.
  hint: string | null;
}

interface Resolution {
  key: string;
  coordinates: Map<string, LatLon>;
}

// The place pins of a media list. The place texts of items without GPS are resolved
// by the core once per distinct set of texts; an answer for an older set is dropped,
// and a failed look-up counts as no coordinates.
export function usePlacePins(items: MediaItem[], onlineLookup: boolean): PlacePins {
  const labels = useMemo(() => labelsToResolve(items), [items]);
  const key = labels.join("\u0000");
  const [resolution, setResolution] = useState<Resolution>({ key: "", coordinates: new Map() });

  useEffect(() => {
    if (key === "") return;
    let current = true;
    void core.resolvePlaceCoordinates(key.split("\u0000")).then((found) => {
      if (!current) return;
      const coordinates = new Map<string, LatLon>();
      for (const place of found) {
        if (Number.isFinite(place.lat) && Number.isFinite(place.lon)) coordinates.set(place.label, { lat: place.lat, lon: place.lon });
      }
      setResolution({ key, coordinates });
    });
    return () => {
      current = false;
    };
  }, [key]);

  const resolving = key !== "" && resolution.key !== key;
  const coordinates = resolution.key === key ? resolution.coordinates : null;
  return useMemo(() => {
    const pins = buildPins(items, coordinates ?? new Map());
    const hint = pinHint({
      pinCount: pins.length,
      resolving,
      anyPlaceName: items.some(hasPlaceName),
      labelsSent: labels.length,
      labelsResolved: coordinates?.size ?? 0,
      onlineLookup,
    });
    return { pins, loading: resolving, hint };
  }, [items, coordinates, resolving, labels.length, onlineLookup]);
}
