import type { GeoProjection } from "d3-geo";
import { useEffect, useEffectEvent, useLayoutEffect, useRef, useState } from "react";
import type { PlacePin } from "@/lib/place-pins";
import { useStableValue } from "@/lib/use-stable-value";
import { centreOn, clampTransform, kIdentity, type ViewInsets, type ViewTransform } from "./flat-geometry";
import type { ViewTransformControl } from "./use-view-transform";

const kFocusMs = 800;
const kCentreMs = 1100;

export interface FlatCameraInput {
  view: Pick<ViewTransformControl, "committed" | "apply" | "animate" | "stopAnimation" | "live">;
  // The transform that frames the pins, and a text naming the pins it frames.
  fit: ViewTransform;
  pinKey: string;
  width: number;
  height: number;
  insets: ViewInsets;
  // The country in focus and the projection the map is drawn with.
  focusName: string | null;
  drawing: GeoProjection;
  selectedPin: PlacePin | null;
}

const finitePoint = (point: [number, number] | null): point is [number, number] =>
  point !== null && Number.isFinite(point[0]) && Number.isFinite(point[1]);

// Where the flat map looks. Other pins or another size frame the pins at once; a
// newly focused country is framed by its own projection, so the view eases back to
// k 1; a newly selected pin comes to the middle, zoomed in. The pin selected when the
// map first shows pins is the explorer's default, not a choice: the first view frames
// every pin (whether the fit or the centring came last used to depend on timing).
// Returns the transform the map's layers are laid out for: on the render that brings
// other pins or another size, already the frame about to be applied, so the first pins
// are laid out once, where they will be seen, and not first for the view before.
export function useFlatCamera({ view, fit, pinKey, width, height, insets, focusName, drawing, selectedPin }: FlatCameraInput): ViewTransform {
  const { committed, apply, animate, stopAnimation, live } = view;

  const fitKey = `${fit.k}|${fit.x}|${fit.y}`;
  const frameKey = `${pinKey}\u0000${fitKey}|${width}|${height}`;
  const [framed, setFramed] = useState<string | null>(null);
  const frameThePins = useEffectEvent(() => {
    stopAnimation();
    apply(fit, "now");
    setFramed(frameKey);
  });
  // Before the frame is painted: the group's transform and the layers' layout then
  // agree in the first frame that shows the pins.
  useLayoutEffect(() => {
    frameThePins();
  }, [pinKey, fitKey, width, height]);

  useEffect(() => {
    if (focusName !== null) animate(kIdentity, kFocusMs);
  }, [focusName, drawing, width, height, animate]);

  const centreOnPlace = useEffectEvent((lon: number, lat: number) => {
    const at = drawing([lon, lat]);
    if (finitePoint(at)) animate(centreOn(at, live().k, width, height, insets), kCentreMs);
  });
  const label = selectedPin?.label ?? null;
  const lat = selectedPin?.lat ?? null;
  const lon = selectedPin?.lon ?? null;
  const firstSelection = useRef(true);
  useEffect(() => {
    if (label === null || lat === null || lon === null) return;
    if (firstSelection.current) {
      firstSelection.current = false;
      return;
    }
    centreOnPlace(lon, lat);
  }, [label, lat, lon]);

  return useStableValue(framed === frameKey ? committed : clampTransform(fit, width, height));
}
