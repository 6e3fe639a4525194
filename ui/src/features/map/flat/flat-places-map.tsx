import { geoPath, type GeoProjection } from "d3-geo";
import type { Feature, FeatureCollection, Geometry } from "geojson";
import { Globe2 } from "lucide-react";
import { useCallback, useId, useMemo, useRef, useState } from "react";
import { useCityList, useCountryCodes, useCountryIndex, useRegions } from "@/components/places/map-data";
import { useLanguage, useT } from "@/lib/i18n/i18n";
import { pinId } from "@/lib/place-pins";
import { countryAt } from "@/lib/world-map";
import { useTour } from "../hooks/use-tour";
import { localizedName } from "../localized-name";
import type { FlatViewProps } from "../map-view-props";
import {
  cityLabels,
  countryPaint,
  heatRadius,
  kClusterIdPrefix,
  kFlat,
  kLabelGap,
  pinFit,
  projectPins,
  shownPins,
  visibleBox,
  zoomAbout,
  type ShownPin,
} from "./flat-geometry";
import { PinsLayer } from "./flat-pins-layer";
import { countryPaths, worldOutlineTransform } from "./country-paths";
import { centreLongitude, fittedProjection, framedParts, shapeParts, worldProjection } from "./flat-projection";
import { FlatZoomButtons } from "./flat-zoom-buttons";
import { useFlatCamera } from "./use-flat-camera";
import { useFlatFocus } from "./use-flat-focus";
import { useMapGestures } from "./use-map-gestures";
import { useIdleOnce } from "./use-idle-once";
import { useViewTransform } from "./use-view-transform";
import { useViewSize } from "./use-view-size";
import { useWorldOutlines } from "./use-world-outlines";

const kZoomStep = 1.28;
// The zoom buttons' column at the right edge, with its margin.
const kZoomColumn = 48;
const kLabelFont = "system-ui,Segoe UI,sans-serif";
// A crowd opens by zooming in when that at least doubles the zoom; less would not part it.
const kCrowdZoomGain = 2;
const kCrowdZoomMs = 800;

// The places on a flat Equal Earth world map in vector graphics: countries, the
// regions of a focused country, city names, heat circles, coverage colours and the
// pins, with its own pan and zoom.
export default function FlatPlacesMap({ pins, selectedPinId, onSelectPinId, autoTour, heat, showCoverage, countryCoverageByName, overlayTop }: FlatViewProps) {
  const t = useT();
  const language = useLanguage();
  const ids = `flat${useId().replace(/[^a-zA-Z0-9_-]/g, "")}`;
  const boxRef = useRef<HTMLDivElement>(null);
  const svgRef = useRef<SVGSVGElement>(null);
  const groupRef = useRef<SVGGElement>(null);
  // The layers are laid out once the view has its size: the first layout would be
  // thrown away at once.
  const { width, height, measured } = useViewSize(boxRef);
  const index = useCountryIndex();
  // The city names are read in the page's first idle period once the map is laid out:
  // at a first visit, reading and sorting the city list held the first pins back.
  const cities = useCityList(useIdleOnce(measured));
  const codes = useCountryCodes();
  const view = useViewTransform(groupRef, width, height);
  const { apply, animate, stopAnimation, live } = view;
  const insets = useMemo(() => ({ top: overlayTop, right: kZoomColumn }), [overlayTop]);

  const { shared, clicked, focusName, focusCode, focusCountry, chooseCountry, backToWorld } = useFlatFocus(pins, index, codes);

  const base = useMemo(() => worldProjection(width, height), [width, height]);
  // The focused country's frame depends on which of its parts hold pins, not on the
  // pins themselves, so a new year range does not move it.
  const partsKey = useMemo(() => (focusCountry ? (framedParts(focusCountry.shape, pins)?.join(",") ?? "all") : ""), [focusCountry, pins]);
  const drawing: GeoProjection = useMemo(() => {
    if (!focusCountry) return base;
    const parts = partsKey === "all" ? null : partsKey.split(",").map(Number);
    const shape = shapeParts(focusCountry.shape, parts);
    return fittedProjection(shape, width, height, centreLongitude(shape), insets);
  }, [focusCountry, partsKey, base, width, height, insets]);
  const highlighted = useMemo(() => {
    if (focusCountry) return focusCountry;
    if (pins.length === 0) return null;
    const lon = pins.reduce((sum, pin) => sum + pin.lon, 0) / pins.length;
    const lat = pins.reduce((sum, pin) => sum + pin.lat, 0) / pins.length;
    return countryAt(index.countries, lon, lat);
  }, [focusCountry, pins, index]);

  // Framing the pins (in the projection they are drawn with), at once when they change.
  const pinKey = useMemo(() => pins.map(pinId).join("\u0000"), [pins]);
  const projected = useMemo(() => (measured ? projectPins(pins, drawing) : []), [measured, pins, drawing]);
  const fit = useMemo(() => pinFit(projected.map((p): [number, number] => [p.x, p.y]), width, height, insets), [projected, width, height, insets]);
  const selectedPin = useMemo(() => pins.find((pin) => pinId(pin) === selectedPinId) ?? null, [pins, selectedPinId]);
  const laidOut = useFlatCamera({ view, fit, pinKey, width, height, insets, focusName, drawing, selectedPin });
  useTour(pins, autoTour, onSelectPinId);

  // The layout for the view the layers are laid out for.
  const box = useMemo(() => {
    const lon = -drawing.rotate()[0];
    const centre = { lon, x: drawing([lon, 0])?.[0] ?? width / 2 };
    return visibleBox((p) => drawing.invert?.(p) ?? null, centre, laidOut, width, height);
  }, [drawing, laidOut, width, height]);
  // The country under a point of the map, so that no pin spread out of a crowd is drawn
  // in the sea or in another country than its place's.
  const landAt = useCallback(
    (x: number, y: number) => {
      const at = drawing.invert?.([x, y]);
      if (!at || !Number.isFinite(at[0]) || !Number.isFinite(at[1])) return null;
      return countryAt(index.countries, at[0], at[1])?.name || null;
    },
    [drawing, index],
  );
  const shown = useMemo(() => shownPins(projected, box, laidOut.k, landAt), [projected, box, laidOut.k, landAt]);
  const labels = useMemo(
    () =>
      cityLabels(cities, {
        box,
        focusCode,
        view: { transform: laidOut, width, height, insets },
        project: drawing,
        pins: shown,
        nameOf: (props) => localizedName(props, language),
      }),
    [cities, box, focusCode, laidOut, width, height, insets, drawing, shown, language],
  );

  const [regionsWanted, setRegionsWanted] = useState(false);
  if (!regionsWanted && laidOut.k >= kFlat.regionFetchK) setRegionsWanted(true);
  const regions = useRegions(regionsWanted);
  const regionPaths = useMemo(() => {
    const features = (regions as FeatureCollection | null)?.features;
    if (focusCode === null || !Array.isArray(features)) return [];
    const path = geoPath(drawing);
    return features
      .filter((feature: Feature<Geometry | null, { ADM0_A3?: unknown } | null>) => feature.properties?.ADM0_A3 === focusCode)
      .map((feature) => path(feature as Feature<Geometry>) ?? "")
      .filter((d) => d !== "");
  }, [regions, focusCode, drawing]);
  const showRegions = laidOut.k >= kFlat.regionK && regionPaths.length > 0;

  // The world's outlines are traced once for every size (a slice a frame, the first time,
  // while the first pins are drawn); a country in focus is traced at once.
  const world = useWorldOutlines(index);
  const outlines = useMemo(() => (!measured ? [] : focusCountry ? countryPaths(index, drawing) : world), [measured, focusCountry, index, drawing, world]);
  const outlineTransform = focusCountry ? undefined : worldOutlineTransform(base);
  const maxCoverage = useMemo(() => Math.max(0, ...countryCoverageByName.values()), [countryCoverageByName]);

  // A crowd shown as one opens by zooming in on its places; where zooming cannot part
  // them (places on one spot), its biggest place opens.
  const openCrowd = useCallback(
    (crowd: ShownPin) => {
      const points = crowd.members.flatMap((member) => {
        const at = drawing([member.lon, member.lat]);
        return at && Number.isFinite(at[0]) && Number.isFinite(at[1]) ? [at as [number, number]] : [];
      });
      const target = pinFit(points, width, height, insets, true);
      if (target.k > live().k * kCrowdZoomGain) animate(target, kCrowdZoomMs);
      else onSelectPinId(pinId(crowd.pin), { immersive: true });
    },
    [drawing, width, height, insets, live, animate, onSelectPinId],
  );
  const selectPin = useCallback(
    (id: string) => {
      const crowd = id.startsWith(kClusterIdPrefix) ? shown.find((p) => p.id === id) : undefined;
      if (crowd) openCrowd(crowd);
      else onSelectPinId(id, { immersive: true });
    },
    [shown, openCrowd, onSelectPinId],
  );
  const onMapClick = useCallback(
    (x: number, y: number) => {
      if (shared !== null) return;
      const now = live();
      const at = drawing.invert?.([(x - now.x) / now.k, (y - now.y) / now.k]);
      if (!at || !Number.isFinite(at[0]) || !Number.isFinite(at[1])) return;
      const country = countryAt(index.countries, at[0], at[1]);
      if (country && country.name !== "") chooseCountry(country.name);
    },
    [shared, live, drawing, index, chooseCountry],
  );
  const gestures = useMapGestures(svgRef, view, { onMapClick, onPinClick: selectPin });

  const k = laidOut.k;
  const zoomBy = (factor: number) => {
    stopAnimation();
    apply(zoomAbout(live(), factor, width / 2, height / 2), "now");
  };

  return (
    <div ref={boxRef} className="relative h-full w-full select-none overflow-hidden" style={{ touchAction: "none" }}>
      <svg
        ref={svgRef}
        width={width}
        height={height}
        className="absolute inset-0 block"
        data-testid="flat-map"
        data-k={k.toFixed(3) /* eslint-disable-line no-restricted-syntax -- a test hook, not a text */}
        data-focus={focusCode ?? ""}
        {...gestures}
      >
        <defs>
          <linearGradient id={`${ids}-sea`} x1="0" y1="0" x2="0" y2="1">
            <stop offset="0" stopColor="#7eb3d8" />
            <stop offset="0.5" stopColor="#8fc0e3" />
            <stop offset="1" stopColor="#6a9cbd" />
          </linearGradient>
          <pattern id={`${ids}-ocean`} width="12" height="12" patternUnits="userSpaceOnUse">
            <rect width="12" height="12" fill="#87b8dc" />
            <circle cx="3" cy="3" r="0.6" fill="rgba(255,255,255,0.08)" />
            <circle cx="9" cy="9" r="0.5" fill="rgba(255,255,255,0.06)" />
          </pattern>
        </defs>
        <rect width={width} height={height} fill={`url(#${ids}-sea)`} />
        <rect width={width} height={height} fill={`url(#${ids}-ocean)`} />
        <g ref={groupRef}>
          <g data-layer="countries" transform={outlineTransform} style={{ cursor: shared === null ? "pointer" : undefined }}>
            {outlines.map(({ country, d }, i) => {
              const paint = countryPaint(country === highlighted, showCoverage ? (countryCoverageByName.get(country.name) ?? 0) : 0, maxCoverage);
              return (
                <path
                  key={`${country.name}-${i}`}
                  d={d}
                  data-country={country.name}
                  fill={paint.fill}
                  stroke={paint.stroke}
                  strokeWidth={paint.strokeWidth}
                  vectorEffect="non-scaling-stroke"
                />
              );
            })}
          </g>
          {showRegions ? (
            <g data-layer="regions" pointerEvents="none">
              {regionPaths.map((d, i) => (
                <path key={i} d={d} fill="rgba(255,255,255,0.035)" stroke="rgba(61,50,42,0.22)" strokeWidth={0.55} vectorEffect="non-scaling-stroke" />
              ))}
            </g>
          ) : null}
          {heat ? (
            <g data-layer="heat" pointerEvents="none">
              {shown.map((p) => (
                <circle key={p.id} cx={p.x} cy={p.y} r={heatRadius(p.pin.count, k)} fill="rgba(255,124,94,0.22)" />
              ))}
            </g>
          ) : null}
          <g data-layer="labels" pointerEvents="none">
            {labels.map((label, i) => (
              <text
                key={`${label.text}-${i}`}
                x={label.x + (label.anchor === "start" ? kLabelGap : label.anchor === "end" ? -kLabelGap : 0) / k}
                y={label.y}
                data-iso={label.iso}
                textAnchor={label.anchor}
                fontSize={10 / k}
                fontWeight={600}
                fontFamily={kLabelFont}
                fill="rgba(47,56,68,0.88)"
                stroke="rgba(255,253,251,0.92)"
                strokeWidth={2.5 / k}
                paintOrder="stroke"
              >
                {label.text}
              </text>
            ))}
          </g>
          <PinsLayer shown={shown} selectedPinId={selectedPinId} k={k} />
        </g>
      </svg>
      {clicked !== null ? (
        <button
          type="button"
          onClick={backToWorld}
          // Below the explorer's controls, which would otherwise cover it.
          style={{ top: overlayTop + 8 }}
          className="absolute start-3 flex items-center gap-1.5 rounded-full border border-sorvi-border bg-white/90 px-3 py-1.5 text-xs font-semibold text-sorvi-ink shadow"
        >
          <Globe2 className="size-3.5" aria-hidden />
          {t("placesExplorer.backToWorld")}
        </button>
      ) : null}
      <FlatZoomButtons onZoomIn={() => zoomBy(kZoomStep)} onZoomOut={() => zoomBy(1 / kZoomStep)} onReset={() => animate(fit, 1100)} />
    </div>
  );
}
