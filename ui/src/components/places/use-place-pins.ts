import { useEffect, useMemo, useState } from "react";
import { buildPins, labelsToResolve, pinHint, type LatLon, type PlaceEntry, type PlacePin } from "@/lib/place-pins";
import { core } from "@/platform";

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

// The place pins of place entries (items, or the places the core counted). The place
// texts of entries without a position are resolved by the core once per distinct set
// of texts; an answer for an older set is dropped, and a failed look-up counts as no
// coordinates.
export function usePlaceEntryPins(entries: PlaceEntry[], onlineLookup: boolean): PlacePins {
  const labels = useMemo(() => labelsToResolve(entries), [entries]);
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
    const pins = buildPins(entries, coordinates ?? new Map());
    const hint = pinHint({
      pinCount: pins.length,
      resolving,
      anyPlaceName: entries.some((entry) => entry.text !== ""),
      labelsSent: labels.length,
      labelsResolved: coordinates?.size ?? 0,
      onlineLookup,
    });
    return { pins, loading: resolving, hint };
  }, [entries, coordinates, resolving, labels.length, onlineLookup]);
}
