import "maplibre-gl/dist/maplibre-gl.css";
import { setWorkerUrl } from "maplibre-gl";
import workerUrl from "maplibre-gl/dist/maplibre-gl-worker.mjs?url";
import { useMemo, useRef } from "react";
import { useLanguage } from "@/lib/i18n/i18n";
import { pinId } from "@/lib/place-pins";
import { usePrefersReducedMotion } from "@/components/memory-capsule/use-reduced-motion";
import { useTour } from "../hooks/use-tour";
import type { GlobeViewProps } from "../map-view-props";
import { useFlyToSelected, useGlobeSpin } from "./use-globe-camera";
import { useGlobeContent } from "./use-globe-content";
import { useGlobeMap } from "./use-globe-map";

// The renderer decodes tiles in a worker started from its own module file, served
// with the interface like every other script.
setWorkerUrl(workerUrl);

// The places on a turning globe of satellite imagery with city names in the interface
// language. A machine that cannot draw it (no WebGL, a lost context, a renderer that
// fails to start or a style that never loads) falls back to the flat map, once.
export default function PlacesGlobe({ pins, selectedPinId, onSelectPinId, autoTour, spin, onFallbackToFlat }: GlobeViewProps) {
  const language = useLanguage();
  const reducedMotion = usePrefersReducedMotion();
  const boxRef = useRef<HTMLDivElement>(null);
  const { mapRef, loaded, interacted } = useGlobeMap(boxRef, { language, onSelectPinId, onFallbackToFlat });
  useGlobeContent(mapRef, loaded, pins, language);
  const selected = useMemo(() => pins.find((pin) => pinId(pin) === selectedPinId) ?? null, [pins, selectedPinId]);
  useFlyToSelected(mapRef, selected);
  useTour(pins, autoTour, onSelectPinId);
  useGlobeSpin(mapRef, interacted, spin && !reducedMotion);

  return (
    <div
      className="relative h-full w-full bg-gradient-to-b from-[#fffdfb] to-[#fcf6ef]"
      data-testid="globe-map"
      data-state={loaded ? "loaded" : "loading"}
      data-pins={loaded ? pins.length : 0}
    >
      <div ref={boxRef} className="h-full w-full" />
    </div>
  );
}
