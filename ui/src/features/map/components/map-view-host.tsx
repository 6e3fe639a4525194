import { lazy, Suspense } from "react";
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
