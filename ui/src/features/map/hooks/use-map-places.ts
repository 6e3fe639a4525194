import { startTransition, useEffect, useRef, useState } from "react";
import type { MapPlaces, MediaFilter } from "@/types/records";
import { mapMonths, mapPlacesFor } from "./places-ahead";

export interface MapPlacesLoad {
  places: MapPlaces | null;
  loading: boolean;
}

// The map's places as the core counts them over every placed item the filter keeps,
// loaded when the screen is shown, at every refresh and for every filter. An answer for
// an older request, or one that arrives after the screen was left, is dropped; a
// failure leaves no places. The first answer is drawn at once: the screen waits for it,
// and as a transition its drawing started again whenever anything else came meanwhile.
// A later one is a transition, so the year range's sliders stay quick while it is drawn.
export function useMapPlaces(refreshNonce: number, filter: MediaFilter): MapPlacesLoad {
  const key = `${refreshNonce}|${JSON.stringify(filter)}`;
  const [loaded, setLoaded] = useState<{ key: string | null; places: MapPlaces | null }>({ key: null, places: null });
  const drawnBefore = useRef(false);
  useEffect(() => {
    let current = true;
    mapPlacesFor(JSON.parse(key.slice(key.indexOf("|") + 1)) as MediaFilter).then(
      (places) => {
        if (!current) return;
        if (drawnBefore.current) startTransition(() => setLoaded({ key, places }));
        else setLoaded({ key, places });
        drawnBefore.current = true;
      },
      (error: unknown) => {
        console.error("[PlacesScreen] listMediaForMap failed", error);
        if (current) setLoaded({ key, places: null });
      },
    );
    return () => {
      current = false;
    };
  }, [key]);
  return { places: loaded.places, loading: loaded.key !== key };
}

// The capture years of the items on the map, oldest first, from the core's month counts;
// null until the first answer. A failure gives no years: the range control stays hidden.
export function useMapYears(refreshNonce: number): number[] | null {
  const [years, setYears] = useState<number[] | null>(null);
  useEffect(() => {
    let current = true;
    mapMonths().then(
      (months) => {
        const found = new Set<number>();
        for (const { month, count } of months) {
          const year = Number(month.slice(0, 4));
          if (count > 0 && year > 0) found.add(year);
        }
        if (current) setYears([...found].sort((a, b) => a - b));
      },
      () => {
        if (current) setYears((before) => before ?? []);
      },
    );
    return () => {
      current = false;
    };
  }, [refreshNonce]);
  return years;
}
