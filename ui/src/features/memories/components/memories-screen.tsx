import { CalendarDays, Sparkles } from "lucide-react";
import { useCallback, useEffect, useMemo, useState } from "react";
import { Chip } from "@/components/chip";
import { MemoryCapsule } from "@/components/memory-capsule/memory-capsule";
import { useBucketCovers } from "@/components/memory-covers/use-bucket-covers";
import { usePlacePins } from "@/components/places/use-place-pins";
import { SearchField } from "@/components/search-field";
import { SortSelect } from "@/components/sort-select";
import { Spinner } from "@/components/spinner";
import { StatCard } from "@/components/stat-card";
import { keyExists, useLanguage, useT } from "@/lib/i18n/i18n";
import { monthHeading } from "@/lib/month-groups";
import { smartLabelName } from "@/lib/scene-labels";
import type { CalendarBounds, MediaFilter, MediaItem, PersonSummary } from "@/types/records";
import { bucketFilter, bucketItems, buildBuckets, type BucketKind, type MemoryBucket } from "../buckets";
import { useGroupings } from "../hooks/use-groupings";
import { bucketSections, distinctPlaces, momentsFound, yearsCovered } from "../memory-figures";
import { BucketCard } from "./bucket-card";
import { DetailColumn } from "./detail-column";
import { PlacesMap } from "./places-map";
import { formatNumber } from "@/lib/i18n/locale-format";

export interface MemoriesScreenProps {
  items: MediaItem[];
  people: PersonSummary[];
  dashboardMoments: number;
  calendarBounds: CalendarBounds | null;
  calendarFilter: MediaFilter;
  searchQuery: string;
  onSearchQueryChange: (text: string) => void;
  onSearch: () => void;
  sortBy: string;
  sortAsc: boolean;
  setSort: (sortBy: string, ascending: boolean) => void;
  onBuildMoments: () => void;
  buildMomentsBusy: boolean;
  onOpenLibraryWithFilter: (filter: MediaFilter) => void;
  onOpenExportWithFilter: (filter: MediaFilter) => void;
  placeNamesOnlineLookup: boolean;
  onOpenMapTab: () => void;
  onOpenTimeTab: () => void;
  // Another screen may ask to open on the places or moments view.
  exploreSeed: "places" | "moments" | null;
  onExploreSeedConsumed: () => void;
  onMediaItemUpdated: (item: MediaItem) => void;
  onProtectedToggle: (id: number, value: boolean) => void;
}

const kModes: { kind: BucketKind; key: string }[] = [
  { kind: "timeline", key: "memoriesScreen.chipTimeline" },
  { kind: "places", key: "memoriesScreen.chipPlaces" },
  { kind: "moments", key: "memoriesScreen.chipMoments" },
  { kind: "trips", key: "memoriesScreen.chipTrips" },
  { kind: "events", key: "memoriesScreen.chipEvents" },
];

const kSections: Record<Exclude<BucketKind, "timeline">, string> = {
  places: "memoriesScreen.sectionPlaces",
  moments: "memoriesScreen.sectionMoments",
  trips: "memoriesScreen.sectionTrips",
  events: "memoriesScreen.sectionEvents",
};


// Memories: the loaded media grouped by month and scene, place, scene, trip or event,
// with the selected memory's details, a small map of the places, and the capsule that
// replays a memory.
export function MemoriesScreen(props: MemoriesScreenProps) {
  const t = useT();
  const language = useLanguage();
  const { items, exploreSeed, onExploreSeedConsumed } = props;
  const [mode, setMode] = useState<BucketKind>(exploreSeed ?? "timeline");
  const [chosenId, setChosenId] = useState<string | null>(null);
  const [capsuleFor, setCapsuleFor] = useState<string | null>(null);
  const groupings = useGroupings(items.length);
  const places = usePlacePins(items, props.placeNamesOnlineLookup);

  useEffect(() => {
    if (exploreSeed === null) return;
    setMode(exploreSeed);
    onExploreSeedConsumed();
  }, [exploreSeed, onExploreSeedConsumed]);

  const buckets = useMemo(
    () =>
      buildBuckets(mode, items, groupings, {
        label: (slug) => smartLabelName(slug, { exists: keyExists, t }),
        month: (key) => monthHeading(key, language),
        items: (count) => t("libraryScreen.itemsCount", { count }),
        photosAndVideos: (count) => t("time.timelineMonthTotal", { count }),
      }),
    [mode, items, groupings, t, language],
  );
  const bucketIds = useMemo(() => buckets.map((b) => b.id), [buckets]);
  const covers = useBucketCovers(bucketIds, items);
  const selected = buckets.find((b) => b.id === chosenId) ?? buckets[0] ?? null;
  const selectedItems = useMemo(() => (selected ? bucketItems(selected, items) : []), [selected, items]);
  const coverOf = useCallback((bucket: MemoryBucket) => covers.coverItem(bucket.id) ?? bucket.cover, [covers]);

  // The capsule belongs to the selected memory: choosing another closes it.
  const capsuleOpen = selected !== null && capsuleFor === selected.id;
  const select = useCallback((bucket: MemoryBucket) => {
    setChosenId(bucket.id);
    setCapsuleFor((open) => (open === bucket.id ? open : null));
  }, []);
  const open = useCallback(
    (bucket: MemoryBucket) => {
      setChosenId(bucket.id);
      setCapsuleFor(bucketItems(bucket, items).length > 0 ? bucket.id : null);
    },
    [items],
  );

  const placesCount = distinctPlaces(items);
  const sections = bucketSections(mode, buckets);
  const years = yearsCovered(props.calendarBounds);
  return (
    <section className="flex min-h-0 flex-1 flex-col overflow-y-auto p-8" aria-label={t("memoriesScreen.title")}>
      <header className="flex flex-wrap items-end justify-between gap-4">
        <div>
          <h1 className="font-serif text-3xl text-sorvi-ink">{t("memoriesScreen.title")}</h1>
          <p className="mt-1 text-sm text-sorvi-muted">{t("memoriesScreen.subtitle")}</p>
        </div>
        <div className="flex flex-wrap items-center gap-2">
          <SearchField
            label={t("memoriesScreen.searchPlaceholder")}
            value={props.searchQuery}
            onChange={props.onSearchQueryChange}
            onEnter={props.onSearch}
            className="w-72"
          />
          <button type="button" disabled={props.buildMomentsBusy} onClick={props.onBuildMoments} className="sorvi-cta flex items-center gap-2 rounded-2xl px-4 py-2 text-sm font-semibold disabled:opacity-60">
            {props.buildMomentsBusy ? <Spinner /> : <Sparkles className="size-4" aria-hidden />}
            {t("memoriesScreen.buildMoments")}
          </button>
          <button type="button" onClick={props.onOpenTimeTab} className="flex items-center gap-2 rounded-2xl border border-sorvi-border bg-white px-4 py-2 text-sm font-semibold">
            <CalendarDays className="size-4" aria-hidden />
            {t("memoriesScreen.openCalendar")}
          </button>
        </div>
      </header>

      <div className="mt-6 grid grid-cols-2 gap-3 xl:grid-cols-4">
        <StatCard label={t("memoriesScreen.statYears")} value={formatNumber(years)} detail={t("memoriesScreen.statYearsDetail", { count: years })} />
        <StatCard
          label={t("memoriesScreen.statMoments")}
          value={formatNumber(momentsFound(props.dashboardMoments, items.length))}
          detail={items.length === 0 ? t("memoriesScreen.statMomentsDetailEmpty") : t("memoriesScreen.statMomentsDetailGrowing")}
        />
        <StatCard
          label={t("memoriesScreen.statPlaces")}
          value={formatNumber(placesCount)}
          detail={placesCount === 0 ? t("memoriesScreen.statPlacesNoGeo") : t("memoriesScreen.statPlacesOnMap", { count: Math.min(places.pins.length, 999) })}
        />
        <StatCard label={t("memoriesScreen.statTrips")} value={formatNumber(groupings.trips.length)} detail={t("memoriesScreen.statTripsDetail")} />
      </div>

      <div className="mt-6 flex min-h-0 flex-col gap-6 xl:flex-row">
        <div className="flex min-w-0 flex-1 flex-col gap-4">
          <div className="flex flex-wrap items-end justify-between gap-3">
            <div>
              <h2 className="font-serif text-2xl text-sorvi-ink">{t("memoriesScreen.exploreHeading")}</h2>
              <p className="text-sm text-sorvi-muted">{t("memoriesScreen.exploreSubtitle")}</p>
            </div>
            <SortSelect label={t("memoriesScreen.sortBy")} sortBy={props.sortBy} sortAsc={props.sortAsc} setSort={props.setSort} />
          </div>
          <div className="flex flex-wrap gap-2" role="group" aria-label={t("memoriesScreen.exploreHeading")}>
            {kModes.map(({ kind, key }) => (
              <Chip key={kind} active={mode === kind} onClick={() => setMode(kind)}>
                {t(key)}
              </Chip>
            ))}
            <Chip onClick={() => props.onOpenLibraryWithFilter({ ...props.calendarFilter, isProtected: true })}>{t("memoriesScreen.chipFavorites")}</Chip>
          </div>
          {sections.length === 0 ? (
            <p className="sorvi-glass rounded-3xl p-6 text-sm text-sorvi-muted">{t("memoriesScreen.emptyState")}</p>
          ) : (
            sections.map((section, index) => (
              <section key={`${section.monthKey}-${index}`} className="flex flex-col gap-3" aria-label={sectionTitle(mode, section.monthKey)}>
                <h3 className="font-serif text-lg text-sorvi-ink">{sectionTitle(mode, section.monthKey)}</h3>
                <div className="grid grid-cols-2 gap-3 lg:grid-cols-3 2xl:grid-cols-5">
                  {section.buckets.map((bucket) => (
                    <BucketCard
                      key={bucket.id}
                      bucket={bucket}
                      cover={coverOf(bucket)}
                      selected={bucket.id === selected?.id}
                      onSelect={select}
                      onOpen={open}
                      onProtectedToggle={props.onProtectedToggle}
                    />
                  ))}
                </div>
              </section>
            ))
          )}
        </div>
        <aside className="flex w-full shrink-0 flex-col gap-4 xl:w-[360px]">
          <DetailColumn
            bucket={selected}
            cover={selected ? coverOf(selected) : null}
            items={selectedItems}
            people={props.people}
            storedCover={selected ? (covers.covers[selected.id] ?? null) : null}
            onSetCover={(mediaId) => selected && void covers.setCover(selected.id, mediaId)}
            onRelive={() => selected && setCapsuleFor(selected.id)}
            onOpenLibrary={() => selected && props.onOpenLibraryWithFilter(bucketFilter(selected, props.calendarFilter, items))}
            onCreateExport={() => selected && props.onOpenExportWithFilter(bucketFilter(selected, props.calendarFilter, items))}
            onProtectedToggle={props.onProtectedToggle}
          />
          <PlacesMap pins={places.pins} hint={places.hint} placesCount={placesCount} onExploreAll={props.onOpenMapTab} />
        </aside>
      </div>
      <MemoryCapsule
        open={capsuleOpen}
        onClose={() => setCapsuleFor(null)}
        placeLabel={selected?.title ?? ""}
        items={selectedItems}
        badgeVariant={selected?.kind === "places" ? "place" : "memory"}
        onMediaUpdated={props.onMediaItemUpdated}
        people={props.people}
        onProtectedToggle={props.onProtectedToggle}
      />
    </section>
  );

  function sectionTitle(kind: BucketKind, monthKey: string | null): string {
    if (kind !== "timeline") return t(kSections[kind]);
    return monthKey ? monthHeading(monthKey, language) : t("memoriesScreen.sectionByMonth");
  }
}
