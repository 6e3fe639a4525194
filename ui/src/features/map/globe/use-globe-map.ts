import { Map as MapLibreMap, type MapLayerMouseEvent } from "maplibre-gl";
import { useEffect, useEffectEvent, useRef, useState, type RefObject } from "react";
import type { SelectOptions } from "../map-view-props";
import { globeStyle, isFatalRendererError, isReportedRendererError } from "./globe-style";

const kStyleTimeoutMs = 12_000;
const kInteractionEvents = ["mousedown", "touchstart", "wheel"];

export interface GlobeMapOptions {
  // The language of the city names the globe starts with.
  language: string;
  onSelectPinId: (id: string, options?: SelectOptions) => void;
  // Called at most once, when the globe cannot be drawn.
  onFallbackToFlat: () => void;
}

export interface GlobeMap {
  // The renderer while the view is mounted and it started; null otherwise.
  mapRef: RefObject<MapLibreMap | null>;
  // The style has loaded, so its sources and layers can be changed.
  loaded: boolean;
  // Set when the user presses, touches or scrolls the globe.
  interacted: RefObject<boolean>;
}

// The globe's renderer in the given element, made once for the view's life. A click on a
// pin selects it; a renderer that fails to start, reports a fatal error, loses its
// context or has no style after 12 s falls back to the flat map.
export function useGlobeMap(boxRef: RefObject<HTMLDivElement | null>, options: GlobeMapOptions): GlobeMap {
  const mapRef = useRef<MapLibreMap | null>(null);
  const interacted = useRef(false);
  const [loaded, setLoaded] = useState(false);
  const startStyle = useEffectEvent(() => globeStyle(options.language, window.location.origin));
  const selectPin = useEffectEvent((id: string) => options.onSelectPinId(id, { immersive: true }));
  const fallBackToFlat = useEffectEvent(() => options.onFallbackToFlat());

  useEffect(() => {
    const container = boxRef.current;
    if (!container) return;
    let fellBack = false;
    const fallBack = () => {
      if (fellBack) return;
      fellBack = true;
      fallBackToFlat();
    };
    let map: MapLibreMap;
    try {
      map = new MapLibreMap({
        container,
        style: startStyle(),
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
    for (const name of kInteractionEvents) canvas.addEventListener(name, markInteraction, { passive: true });

    map.on("click", "pins-dot", (event: MapLayerMouseEvent) => {
      const id = event.features?.[0]?.properties?.id;
      if (typeof id === "string") selectPin(id);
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
      for (const name of kInteractionEvents) canvas.removeEventListener(name, markInteraction);
      mapRef.current = null;
      setLoaded(false);
      map.remove();
    };
  }, [boxRef]);

  return { mapRef, loaded, interacted };
}
