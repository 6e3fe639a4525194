import "maplibre-gl/dist/maplibre-gl.css";
import { Map as MapLibreMap, setWorkerUrl, type GeoJSONSource, type MapLayerMouseEvent } from "maplibre-gl";
import workerUrl from "maplibre-gl/dist/maplibre-gl-worker.mjs?url";
import { useEffect, useMemo, useRef, useState } from "react";
import { useLanguage } from "@/lib/i18n/i18n";
import { pinId } from "@/lib/place-pins";
import { usePrefersReducedMotion } from "@/components/memory-capsule/use-reduced-motion";
import { useTour } from "../hooks/use-tour";
import type { GlobeViewProps } from "../map-view-props";
import { cityLabelText, globeStyle, isFatalRendererError, isReportedRendererError, pinFeatures } from "./globe-style";

// The renderer decodes tiles in a worker started from its own module file, served
// with the interface like every other script.
setWorkerUrl(workerUrl);

const kStyleTimeoutMs = 12_000;
const kSpinDegreesPerSecond = 6;
const kSpinStepMs = 33;
const kSpinMaxZoom = 3;

// The places on a turning globe of satellite imagery with city names in the interface
// language. A machine that cannot draw it (no WebGL, a lost context, a renderer that
// fails to start or a style that never loads) falls back to the flat map, once.
export default function PlacesGlobe({ pins, selectedPinId, onSelectPinId, autoTour, spin, onFallbackToFlat }: GlobeViewProps) {
  const language = useLanguage();
  const reducedMotion = usePrefersReducedMotion();
  const boxRef = useRef<HTMLDivElement>(null);
  const mapRef = useRef<MapLibreMap | null>(null);
  const [loaded, setLoaded] = useState(false);
  const interacted = useRef(false);
  const latest = useRef({ onSelectPinId, onFallbackToFlat, language });
  useEffect(() => {
    latest.current = { onSelectPinId, onFallbackToFlat, language };
  });

  useEffect(() => {
    const container = boxRef.current;
    if (!container) return;
    let fellBack = false;
    const fallBack = () => {
      if (fellBack) return;
      fellBack = true;
      latest.current.onFallbackToFlat();
    };
    let map: MapLibreMap;
    try {
      map = new MapLibreMap({
        container,
        style: globeStyle(latest.current.language, window.location.origin),
        center: [10, 25],
        zoom: 1.4,
        minZoom: 0.5,
        maxZoom: 8,
        hash: false,
        attributionControl: false,
        pixelRatio: Math.min(1.5, window.devicePixelRatio || 1),
        canvasContextAttributes: { antialias: false },
        dragRotate: false,
        pitchWithRotate: false,
      });
    } catch (error) {
      console.error("[PlacesGlobeML] init failed", error);
      fallBack();
      return;
    }
    mapRef.current = map;
    const canvas = map.getCanvas();
    const markInteraction = () => {
      interacted.current = true;
    };
    for (const name of ["mousedown", "touchstart", "wheel"]) canvas.addEventListener(name, markInteraction, { passive: true });

    map.on("click", "pins-dot", (event: MapLayerMouseEvent) => {
      const id = event.features?.[0]?.properties?.id;
      if (typeof id === "string") latest.current.onSelectPinId(id, { immersive: true });
    });
    map.on("mouseenter", "pins-dot", () => {
      canvas.style.cursor = "pointer";
    });
    map.on("mouseleave", "pins-dot", () => {
      canvas.style.cursor = "";
    });
    map.on("error", (event) => {
      const message = event.error?.message ?? "";
      if (isReportedRendererError(message)) console.error("[PlacesGlobeML]", message);
      if (isFatalRendererError(message)) fallBack();
    });
    map.on("webglcontextlost", fallBack);
    const timeout = setTimeout(() => {
      if (!map.isStyleLoaded()) fallBack();
    }, kStyleTimeoutMs);
    map.on("load", () => {
      clearTimeout(timeout);
      setLoaded(true);
    });

    return () => {
      clearTimeout(timeout);
      for (const name of ["mousedown", "touchstart", "wheel"]) canvas.removeEventListener(name, markInteraction);
      mapRef.current = null;
      setLoaded(false);
      map.remove();
    };
  }, []);

  // The pins, set again whenever their ids change.
  const pinKey = useMemo(() => pins.map(pinId).join("|"), [pins]);
  const pinsRef = useRef(pins);
  useEffect(() => {
    pinsRef.current = pins;
  }, [pins]);
  useEffect(() => {
    if (!loaded) return;
    void (mapRef.current?.getSource("pins") as GeoJSONSource | undefined)?.setData(pinFeatures(pinsRef.current));
  }, [loaded, pinKey]);

  // City names follow the interface language.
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
  }, [language]);

  // The selected pin: the camera flies to it, also when less motion is asked for.
  const selected = useMemo(() => pins.find((pin) => pinId(pin) === selectedPinId) ?? null, [pins, selectedPinId]);
  useEffect(() => {
    const map = mapRef.current;
    if (!map || !selected) return;
    map.flyTo({ center: [selected.lon, selected.lat], zoom: Math.max(4.4, map.getZoom()), duration: 1100, essential: true });
    // eslint-disable-next-line react-hooks/exhaustive-deps -- a newly selected place moves the camera
  }, [selected?.label, selected?.lat, selected?.lon]);

  useTour(pins, autoTour, onSelectPinId);

  // Spin: six degrees a second eastwards, in steps of at least 33 ms, until the user
  // touches the globe or zooms past 3.
  useEffect(() => {
    if (!spin || reducedMotion) return;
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
  }, [spin, reducedMotion]);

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
