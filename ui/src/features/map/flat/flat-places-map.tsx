import { geoPath, type GeoProjection } from "d3-geo";
import type { Feature, FeatureCollection, Geometry } from "geojson";
import { Globe2, Minus, Plus, RotateCcw } from "lucide-react";
import { memo, useCallback, useEffect, useId, useLayoutEffect, useMemo, useRef, useState, type ReactNode, type RefObject } from "react";
import { useCityList, useCountryCodes, useCountryIndex, useRegions } from "@/components/places/map-data";
import { useLanguage, useT } from "@/lib/i18n/i18n";
import { pinId } from "@/lib/place-pins";
import { countryAt, countryByName, countryKey, countryPartOfLabel } from "@/lib/world-map";
import { useTour } from "../hooks/use-tour";
import { localizedName } from "../localized-name";
import type { FlatViewProps } from "../map-view-props";
import { centreOn, cityLabels, countryPaint, heatRadius, kFlat, kIdentity, kLabelGap, pinFit, projectPins, shownPins, visibleBox, zoomAbout, type ShownPin } from "./flat-geometry";
import { centreLongitude, fittedProjection, framedParts, shapeParts, worldProjection } from "./flat-projection";
import { useMapGestures } from "./use-map-gestures";
import { useViewTransform } from "./use-view-transform";
import { formatNumber } from "@/lib/i18n/locale-format";

const kZoomStep = 1.28;
// The zoom buttons' column at the right edge, with its margin.
const kZoomColumn = 48;
const kPinPath = "M10 0C5.6 0 2 3.4 2 7.7 2 13.2 10 20 10 20s8-6.8 8-12.3C18 3.4 14.4 0 10 0zm0 4.6a3.1 3.1 0 1 1 0 6.2 3.1 3.1 0 0 1 0-6.2z";
const kLabelFont = "system-ui,Segoe UI,sans-serif";

// The view's size: at least 320 × 240, 1000 × 650 until it is first measured.
function useViewSize(ref: RefObject<HTMLElement | null>): { width: number; height: number; measured: boolean } {
  const [size, setSize] = useState({ width: 1000, height: 650, measured: false });
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element) return;
    const measure = () => {
      const box = element.getBoundingClientRect();
      const next = { width: Math.max(320, Math.round(box.width)), height: Math.max(240, Math.round(box.height)), measured: true };
      setSize((before) => (before.measured && before.width === next.width && before.height === next.height ? before : next));
    };
    measure();
    if (typeof ResizeObserver !== "function") return;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, [ref]);
  return size;
}

// The country every pin names as the last part of its label, or null.
function sharedCountry(labels: string[]): string | null {
  if (labels.length === 0) return null;
  const first = countryPartOfLabel(labels[0]);
  return first !== null && labels.every((label) => countryPartOfLabel(label) === first) ? first : null;
}

const finitePoint = (point: [number, number] | null): point is [number, number] =>
  point !== null && Number.isFinite(point[0]) && Number.isFinite(point[1]);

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
  const cities = useCityList();
  const codes = useCountryCodes();
  const view = useViewTransform(groupRef, width, height);
  const { committed } = view;
  const insets = useMemo(() => ({ top: overlayTop, right: kZoomColumn }), [overlayTop]);

  // Focus: the one country all pins name, else the country the user clicked.
  const shared = useMemo(() => sharedCountry(pins.map((pin) => pin.label)), [pins]);
  const [clicked, setClicked] = useState<string | null>(null);
  useEffect(() => {
    if (shared !== null) setClicked(null);
  }, [shared]);
  const focusName = shared ?? clicked;
  const focusCode = focusName === null ? null : (codes.get(countryKey(focusName)) ?? null);
  const focusCountry = focusName === null ? null : countryByName(index, focusName);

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
  const fitKey = `${fit.k}|${fit.x}|${fit.y}`;
  const { apply, animate, stopAnimation, live } = view;
  useEffect(() => {
    stopAnimation();
    apply(fit, "now");
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the key stands for the fit
  }, [pinKey, fitKey, width, height, apply, stopAnimation]);

  // A focused country is framed by its own projection: back to k 1 when it changes.
  useEffect(() => {
    if (focusName !== null) animate(kIdentity, 800);
  }, [focusName, drawing, width, height, animate]);

  // A newly selected pin comes to the middle, zoomed in. The pin selected when the map
  // first shows pins is the explorer's default, not a choice: the first view frames
  // every pin (whether the fit or the centring came last used to depend on timing).
  const selectedPin = useMemo(() => pins.find((pin) => pinId(pin) === selectedPinId) ?? null, [pins, selectedPinId]);
  const drawingRef = useRef(drawing);
  useEffect(() => {
    drawingRef.current = drawing;
  }, [drawing]);
  const firstSelection = useRef(true);
  useEffect(() => {
    if (!selectedPin) return;
    if (firstSelection.current) {
      firstSelection.current = false;
      return;
    }
    const at = drawingRef.current([selectedPin.lon, selectedPin.lat]);
    if (finitePoint(at)) animate(centreOn(at, live().k, width, height, insets), 1100);
    // eslint-disable-next-line react-hooks/exhaustive-deps -- only a newly selected pin moves the view
  }, [selectedPin?.label, selectedPin?.lat, selectedPin?.lon, animate, live]);

  useTour(pins, autoTour, onSelectPinId);

  // The layout for the committed view.
  const box = useMemo(() => {
    const lon = -drawing.rotate()[0];
    const centre = { lon, x: drawing([lon, 0])?.[0] ?? width / 2 };
    return visibleBox((p) => drawing.invert?.(p) ?? null, centre, committed, width, height);
  }, [drawing, committed, width, height]);
  const shown = useMemo(() => shownPins(projected, box, committed.k), [projected, box, committed.k]);
  const labels = useMemo(
    () =>
      cityLabels(cities, {
        box,
        focusCode,
        view: { transform: committed, width, height, insets },
        project: drawing,
        pins: shown,
        nameOf: (props) => localizedName(props, language),
      }),
    [cities, box, focusCode, committed, width, height, insets, drawing, shown, language],
  );

  const [regionsWanted, setRegionsWanted] = useState(false);
  if (!regionsWanted && committed.k >= kFlat.regionFetchK) setRegionsWanted(true);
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
  const showRegions = committed.k >= kFlat.regionK && regionPaths.length > 0;

  const countryPaths = useMemo(() => {
    if (!measured) return [];
    const path = geoPath(drawing);
    return index.countries.map((country) => ({ country, d: path(country.shape) ?? "" })).filter((c) => c.d !== "");
  }, [measured, index, drawing]);
  const maxCoverage = useMemo(() => Math.max(0, ...countryCoverageByName.values()), [countryCoverageByName]);

  const selectPin = useCallback((id: string) => onSelectPinId(id, { immersive: true }), [onSelectPinId]);
  const onMapClick = useCallback(
    (x: number, y: number) => {
      if (shared !== null) return;
      const now = live();
      const at = drawing.invert?.([(x - now.x) / now.k, (y - now.y) / now.k]);
      if (!at || !Number.isFinite(at[0]) || !Number.isFinite(at[1])) return;
      const country = countryAt(index.countries, at[0], at[1]);
      if (country && country.name !== "") setClicked(country.name);
    },
    [shared, live, drawing, index],
  );
  const gestures = useMapGestures(svgRef, view, { onMapClick, onPinClick: selectPin });

  const k = committed.k;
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
          <g data-layer="countries" style={{ cursor: shared === null ? "pointer" : undefined }}>
            {countryPaths.map(({ country, d }, i) => {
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
      {clicked !== null && shared === null ? (
        <button
          type="button"
          onClick={() => setClicked(null)}
          // Below the explorer's controls, which would otherwise cover it.
          style={{ top: overlayTop + 8 }}
          className="absolute start-3 flex items-center gap-1.5 rounded-full border border-sorvi-border bg-white/90 px-3 py-1.5 text-xs font-semibold text-sorvi-ink shadow"
        >
          <Globe2 className="size-3.5" aria-hidden />
          {t("placesExplorer.backToWorld")}
        </button>
      ) : null}
      <div className="absolute bottom-3 right-3 flex flex-col gap-2">
        <RoundButton label={t("placesExplorer.zoomIn")} onClick={() => zoomBy(kZoomStep)}>
          <Plus className="size-4" aria-hidden />
        </RoundButton>
        <RoundButton label={t("placesExplorer.zoomOut")} onClick={() => zoomBy(1 / kZoomStep)}>
          <Minus className="size-4" aria-hidden />
        </RoundButton>
        <RoundButton label={t("placesExplorer.resetView")} onClick={() => animate(fit, 1100)}>
          <RotateCcw className="size-4" aria-hidden />
        </RoundButton>
      </div>
    </div>
  );
}

// The pins at a fixed size on screen: a white disc, the pin symbol in the pin's colour
// with its point on the place, and a dot. What is drawn takes the clicks, and nothing
// else: a click on a pin opens that pin's place. The selected pin is drawn last, on
// top.
const PinsLayer = memo(function PinsLayer({ shown, selectedPinId, k }: { shown: ShownPin[]; selectedPinId: string | null; k: number }) {
  const t = useT();
  const ordered = useMemo(() => [...shown.filter((p) => p.id !== selectedPinId), ...shown.filter((p) => p.id === selectedPinId)], [shown, selectedPinId]);
  return (
    <g data-layer="pins">
      {ordered.map((p) => {
        const selected = p.id === selectedPinId;
        return (
          <g
            key={p.id}
            transform={`translate(${p.x},${p.y}) scale(${1 / k})`}
            data-pin-id={p.id}
            data-count={p.pin.count}
            data-group={p.group}
            data-shift={Math.round(p.shift)}
            style={{ cursor: "pointer" }}
          >
            <title>{t("placesExplorer.pinTooltip", { label: p.pin.label, count: formatNumber(p.pin.count) })}</title>
            <circle r={selected ? 13 : 10} fill="#ffffff" stroke={selected ? "rgba(239,98,63,0.55)" : "rgba(0,0,0,0.14)"} strokeWidth={selected ? 2 : 1} />
            <path d={kPinPath} transform="scale(0.82) translate(-10,-20)" fill={p.colour} fillRule="evenodd" />
            <circle r={selected ? 2.6 : 2} fill={p.colour} />
          </g>
        );
      })}
    </g>
  );
});

function RoundButton({ label, onClick, children }: { label: string; onClick: () => void; children: ReactNode }) {
  return (
    <button
      type="button"
      aria-label={label}
      title={label}
      onClick={onClick}
      className="flex size-9 items-center justify-center rounded-full border border-sorvi-border bg-white/90 text-sorvi-ink shadow hover:bg-sorvi-elevated"
    >
      {children}
    </button>
  );
}
