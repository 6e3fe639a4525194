import type { Map as MapLibreMap } from "maplibre-gl";
import { useEffect, type RefObject } from "react";
import type { PlacePin } from "@/lib/place-pins";

const kSpinDegreesPerSecond = 6;
const kSpinStepMs = 33;
const kSpinMaxZoom = 3;
const kFlyZoom = 4.4;
const kFlyMs = 1100;

// The camera flies to a newly selected place, zooming in to at least 4.4, also when less
// motion is asked for: it is how the user sees where the place is.
export function useFlyToSelected(mapRef: RefObject<MapLibreMap | null>, selected: PlacePin | null): void {
  const label = selected?.label ?? null;
  const lat = selected?.lat ?? null;
  const lon = selected?.lon ?? null;
  useEffect(() => {
    const map = mapRef.current;
    if (!map || label === null || lat === null || lon === null) return;
    map.flyTo({ center: [lon, lat], zoom: Math.max(kFlyZoom, map.getZoom()), duration: kFlyMs, essential: true });
  }, [mapRef, label, lat, lon]);
}

// While spinning: six degrees a second eastwards, in steps of at least 33 ms, until the
// user touches the globe or zooms past 3. Each start forgets earlier touches.
export function useGlobeSpin(mapRef: RefObject<MapLibreMap | null>, interacted: RefObject<boolean>, spinning: boolean): void {
  useEffect(() => {
    if (!spinning) return;
    interacted.current = false;
    let frame = 0;
    let last = performance.now();
    const turn = (now: number) => {
      frame = requestAnimationFrame(turn);
      const map = mapRef.current;
      if (!map || interacted.current || map.getZoom() > kSpinMaxZoom) {
        last = now;
        return;
      }
      const elapsed = now - last;
      if (elapsed < kSpinStepMs) return;
      last = now;
      const centre = map.getCenter();
      map.setCenter([centre.lng + (elapsed / 1000) * kSpinDegreesPerSecond, centre.lat]);
    };
    frame = requestAnimationFrame(turn);
    return () => cancelAnimationFrame(frame);
  }, [mapRef, interacted, spinning]);
}
