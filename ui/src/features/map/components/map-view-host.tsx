import { lazy, Suspense, useDeferredValue } from "react";
import { useT } from "@/lib/i18n/i18n";
import type { MapMode } from "../map-mode";
import type { FlatViewProps, GlobeViewProps } from "../map-view-props";

// Each view is a module of its own, fetched the first time it is shown.
const FlatPlacesMap = lazy(() => import("../flat/flat-places-map"));
const PlacesGlobe = lazy(() => import("../globe/places-globe"));

export interface MapViewHostProps extends Omit<FlatViewProps, "heat">, Omit<GlobeViewProps, keyof FlatViewProps> {
  mode: MapMode;
}

export function MapViewHost({ mode, spin, onFallbackToFlat, overlayTop, ...common }: MapViewHostProps) {
  const t = useT();
  const loading = <p className="flex h-full items-center justify-center text-sm text-sorvi-muted">{t("placesExplorer.loadingMap")}</p>;
  // The view is laid out in a render of its own after the screen's first: the click that
  // opens the map ends sooner, and the requests it made (the places, the view's code and
  // the world outline) leave the page while the view is drawn, not after it.
  const drawn = useDeferredValue(true, false);
  if (!drawn) return loading;
  return (
    <Suspense fallback={loading}>
      {mode === "globe" ? (
        <PlacesGlobe {...common} spin={spin} onFallbackToFlat={onFallbackToFlat} />
      ) : (
        <FlatPlacesMap {...common} heat={mode === "heat"} overlayTop={overlayTop} />
      )}
    </Suspense>
  );
}
