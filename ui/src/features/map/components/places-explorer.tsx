import { ArrowLeft, Calendar, Dices, Layers, Play, RotateCw, Square } from "lucide-react";
import { useEffect, useMemo, useRef, useState } from "react";
import { Chip } from "@/components/chip";
import { Combobox } from "@/components/combobox";
import { MemoryCapsule } from "@/components/memory-capsule/memory-capsule";
import { useElementSize } from "@/components/use-element-size";
import { useBucketCovers } from "@/components/memory-covers/use-bucket-covers";
import { preloadFlatMapData, useCountryIndex } from "@/components/places/map-data";
import { useT } from "@/lib/i18n/i18n";
import { pinId, pinLabelText, pinOfItem, type PlacePin } from "@/lib/place-pins";
import type { MapPlaces, MediaFilter, MediaItem } from "@/types/records";
import { core } from "@/platform";
import { capsuleItems, countryCoverage, headerFigures, monthBuckets, placeFilter, searchSuggestions, type TravelRecords, type YearRange } from "../explorer-figures";
import { useExplorerMode } from "../hooks/use-explorer-mode";
import { usePlaceItems } from "../hooks/use-place-items";
import { usePlaceSelection } from "../hooks/use-place-selection";
import type { MapMode } from "../map-mode";
import { ExplorerSide } from "./explorer-side";
import { MapViewHost } from "./map-view-host";
import { YearRangeControl, YearRangePlace } from "./year-range";
import { formatNumber } from "@/lib/i18n/locale-format";

export interface PlacesExplorerProps {
  // The pins of the chosen years.
  pins: PlacePin[];
  // The capture years of the map's items, oldest first, and the chosen range of them;
  // while the years are read, the range control's place is kept.
  years: number[];
  yearsPending: boolean;
  range: YearRange | null;
  onRange: (range: YearRange) => void;
  // The core's places of the chosen years (for the travel records), the filter they
  // were counted with, and the refresh they were loaded at.
  places: MapPlaces | null;
  filter: MediaFilter;
  refreshNonce: number;
  // Items or place coordinates are still loading.
  coordinatesLoading: boolean;
  hint: string | null;
  placesMapModePref: string;
  onPlacesMapModeChange: (mode: "globe" | "flat") => void;
  onMediaItemUpdated: (item: MediaItem) => void;
  onProtectedToggle: (id: number, value: boolean) => void;
  onOpenLibraryWithFilter: (filter: MediaFilter) => void;
  onBack: () => void;
}

const kModes: { mode: MapMode; key: string }[] = [
  { mode: "globe", key: "placesExplorer.modeGlobe" },
  { mode: "flat", key: "placesExplorer.modeFlat" },
  { mode: "heat", key: "placesExplorer.modeHeat" },
];

// Where the controls over the map start: top-3.
const kControlsOffset = 12;

// The travel records while the core's places are not yet known.
const kNoRecords: TravelRecords = { northernmost: null, southernmost: null, easternmost: null, westernmost: null };

const pick = <T,>(list: T[]): T | undefined => list[Math.floor(Math.random() * list.length)];

// The places explorer: the pins on the globe or the flat map, narrowed by capture
// year, with search, a random place, "on this day", a tour, country coverage, and a
// side column that replays the selected place month by month.
export function PlacesExplorer(props: PlacesExplorerProps) {
  const t = useT();
  const { pins: visible, years, range } = props;
  const { mode, notice, choose: chooseMode, fallBackToFlat } = useExplorerMode(props.placesMapModePref, props.onPlacesMapModeChange);
  const [tour, setTour] = useState(false);
  const [spin, setSpin] = useState(false);
  const [coverage, setCoverage] = useState(false);
  const [search, setSearch] = useState("");
  const countries = useCountryIndex().countries;
  // The map frames its pins below the controls laid over its top.
  const controlsRef = useRef<HTMLDivElement>(null);
  const controlsHeight = useElementSize(controlsRef).height;
  const overlayTop = controlsHeight > 0 ? kControlsOffset + controlsHeight : 0;

  useEffect(preloadFlatMapData, []);

  const { selected, selectedId, choice: current, capsuleOpen, selectPin, openCapsule, closeCapsule } = usePlaceSelection(visible);

  const { items: here, monthCounts } = usePlaceItems(selected, props.filter, props.refreshNonce);
  const placeCount = useMemo(() => (monthCounts ? [...monthCounts.values()].reduce((sum, n) => sum + n, 0) : null), [monthCounts]);
  const buckets = useMemo(() => monthBuckets(here, selected?.label ?? ""), [here, selected]);
  const bucketIds = useMemo(() => buckets.map((b) => b.bucketId), [buckets]);
  const covers = useBucketCovers(bucketIds, here);
  const replay = useMemo(() => capsuleItems(here, buckets, current?.itemId ?? null, current?.bucketId ?? null), [here, buckets, current]);

  const figures = useMemo(() => headerFigures(visible, countries), [visible, countries]);
  const records = props.places ?? kNoRecords;
  const coverageByName = useMemo(() => (coverage ? countryCoverage(visible, countries) : new Map<string, number>()), [coverage, visible, countries]);
  const suggestions = useMemo(() => searchSuggestions(visible, search, (label) => pinLabelText(label, t)), [visible, search, t]);
  const suggestionById = useMemo(() => new Map(suggestions.map((pin) => [pinId(pin), pin])), [suggestions]);

  // A random item of the map taken on today's month and day in any year, at its pin.
  const onThisDay = async () => {
    const today = new Date();
    const monthDay = `${String(today.getMonth() + 1).padStart(2, "0")}-${String(today.getDate()).padStart(2, "0")}`;
    const id = pick(await core.getMediaIds({ placed: true, monthDay }).catch(() => []));
    const item = id === undefined ? null : await core.getMediaItemById(id).catch(() => null);
    const pin = item ? pinOfItem(item, visible) : null;
    if (pin) selectPin(pinId(pin));
  };
  const randomMoment = () => {
    const pin = pick(visible);
    if (pin) selectPin(pinId(pin));
  };

  const loadingHeader = props.coordinatesLoading && visible.length === 0;
  return (
    <section className="flex min-h-0 flex-1 flex-col gap-4 p-6" aria-label={t("placesExplorer.kicker")}>
      <header className="flex flex-wrap items-center justify-between gap-3">
        <div className="flex items-center gap-3">
          <button type="button" onClick={props.onBack} className="flex items-center gap-1.5 rounded-full border border-sorvi-border bg-white/80 px-3 py-1.5 text-sm font-semibold">
            <ArrowLeft className="size-4" aria-hidden />
            {t("placesExplorer.backToMemories")}
          </button>
          <div>
            <p className="text-xs font-semibold uppercase tracking-wide text-[#ef623f]">{t("placesExplorer.kicker")}</p>
            <h1 className="font-serif text-2xl text-sorvi-ink" data-testid="map-figures">
              {loadingHeader
                ? t("placesExplorer.loadingMap")
                : t("placesExplorer.headerStats", {
                    countries: t("placesExplorer.countriesCount", { count: figures.countries }),
                    places: t("placesExplorer.placesCount", { count: figures.places }),
                    km: formatNumber(figures.km),
                  })}
            </h1>
          </div>
        </div>
        <div className="flex flex-wrap items-center gap-2">
          <div role="group" aria-label={t("placesExplorer.kicker")} className="flex gap-1.5">
            {kModes.map(({ mode: m, key }) => (
              <Chip key={m} active={mode === m} onClick={() => chooseMode(m)}>
                {t(key)}
              </Chip>
            ))}
          </div>
          <Chip active={coverage} onClick={() => setCoverage((on) => !on)} title={t("placesExplorer.coverageTooltip")}>
            <Layers className="size-4" aria-hidden />
            {t("placesExplorer.coverage")}
          </Chip>
        </div>
      </header>
      {/* The hint's line keeps its place when the hint goes: the map below keeps its size,
          so the pins that ended the loading are not laid out and drawn a second time. */}
      <p className="-mt-2 min-h-5 text-sm text-[#5f6875]">{props.hint ?? ""}</p>

      <div className="flex min-h-0 flex-1 gap-4">
        <div className="relative min-h-0 min-w-0 flex-1 overflow-hidden rounded-3xl border border-sorvi-border bg-gradient-to-b from-[#fffdfb] to-[#fcf6ef]">
          <MapViewHost
            mode={mode}
            pins={visible}
            selectedPinId={selectedId}
            onSelectPinId={selectPin}
            autoTour={tour}
            spin={spin}
            onFallbackToFlat={fallBackToFlat}
            showCoverage={coverage}
            countryCoverageByName={coverageByName}
            overlayTop={overlayTop}
          />
          <div ref={controlsRef} className="pointer-events-none absolute inset-x-3 top-3 flex flex-wrap items-start gap-2">
            <div className="pointer-events-auto w-72">
              <Combobox
                label={t("placesExplorer.searchPlaceholder")}
                hideLabel
                placeholder={t("placesExplorer.searchPlaceholder")}
                value={search}
                onChange={setSearch}
                options={suggestions.map(pinId)}
                renderOption={(id) => {
                  const pin = suggestionById.get(id);
                  return pin ? (
                    <span className="flex justify-between gap-3">
                      <span>{pinLabelText(pin.label, t)}</span>
                      <span className="text-sorvi-muted">{formatNumber(pin.count)}</span>
                    </span>
                  ) : null;
                }}
                onChoose={(id) => {
                  setSearch("");
                  selectPin(id);
                }}
                inputClassName="bg-white/90 shadow"
              />
            </div>
            <div className="flex flex-wrap items-center gap-2 *:pointer-events-auto">
              <Chip onClick={randomMoment}>
                <Dices className="size-4" aria-hidden />
                {t("placesExplorer.randomMoment")}
              </Chip>
              <Chip onClick={() => void onThisDay()}>
                <Calendar className="size-4" aria-hidden />
                {t("placesExplorer.onThisDay")}
              </Chip>
              {mode === "globe" ? (
                <Chip active={spin} onClick={() => setSpin((on) => !on)}>
                  <RotateCw className="size-4" aria-hidden />
                  {t("placesExplorer.spin")}
                </Chip>
              ) : null}
              <Chip active={tour} onClick={() => setTour((on) => !on)}>
                {tour ? <Square className="size-4" aria-hidden /> : <Play className="size-4" aria-hidden />}
                {tour ? t("placesExplorer.stopTour") : t("placesExplorer.autoTour")}
              </Chip>
              {range !== null ? (
                <YearRangeControl first={years[0]} last={years[years.length - 1]} range={range} onChange={props.onRange} />
              ) : props.yearsPending ? (
                <YearRangePlace />
              ) : null}
            </div>
          </div>
          {notice ? (
            <p role="status" className="absolute inset-x-0 bottom-4 mx-auto w-fit rounded-2xl bg-[#17120f]/85 px-4 py-2 text-sm font-semibold text-white shadow-lg">
              {t("placesExplorer.globeFallback")}
            </p>
          ) : null}
        </div>
        <ExplorerSide
          selected={selected}
          items={here}
          count={selected ? placeCount : 0}
          buckets={buckets}
          coverOf={(bucket) => covers.coverItem(bucket.bucketId) ?? bucket.heuristicCover}
          countOf={(bucket) => monthCounts?.get(bucket.monthKey) ?? bucket.items.length}
          chosenBucketId={current?.bucketId ?? null}
          pinsCount={visible.length}
          countriesCount={figures.countries}
          records={records}
          onRelive={() => openCapsule(null, null)}
          onBucket={(bucketId) => openCapsule(bucketId, null)}
          onItem={(itemId) => openCapsule(null, itemId)}
          onOpenLibrary={() => selected && props.onOpenLibraryWithFilter(placeFilter(selected.label))}
        />
      </div>
      {selected ? (
        <MemoryCapsule
          key={selectedId}
          open={capsuleOpen}
          onClose={closeCapsule}
          placeLabel={pinLabelText(selected.label, t)}
          items={replay}
          badgeVariant="place"
          onMediaUpdated={props.onMediaItemUpdated}
          onProtectedToggle={props.onProtectedToggle}
        />
      ) : null}
    </section>
  );
}
