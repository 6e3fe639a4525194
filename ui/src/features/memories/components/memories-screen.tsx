import { CalendarDays, Sparkles } from "lucide-react";
import { useCallback, useEffect, useMemo, useState } from "react";
import { Chip } from "@/components/chip";
import { MemoryCapsule } from "@/components/memory-capsule/memory-capsule";
import { useBucketCovers } from "@/components/memory-covers/use-bucket-covers";
import { usePlaceEntryPins } from "@/components/places/use-place-pins";
import { SearchField } from "@/components/search-field";
import { SortSelect } from "@/components/sort-select";
import { Spinner } from "@/components/spinner";
import { StatCard } from "@/components/stat-card";
import { keyExists, useLanguage, useT } from "@/lib/i18n/i18n";
import { monthHeading } from "@/lib/month-groups";
import { entryOfSpot } from "@/lib/place-pins";
import { useIdleStages } from "@/lib/use-idle-stages";
import { smartLabelName } from "@/lib/scene-labels";
import type { CalendarBounds, MediaFilter, MediaItem, PersonSummary } from "@/types/records";
import { bucketFilter, bucketOf, type BucketKind, type BucketNames, type MemoryBucket } from "../buckets";
import { useBucketMedia } from "../hooks/use-bucket-media";
import { useMemoryBuckets } from "../hooks/use-memory-buckets";
import { useMemoryPlaces } from "../hooks/use-memory-places";
import { bucketSections, yearsCovered } from "../memory-figures";
import { BucketCard } from "./bucket-card";
import { DetailColumn } from "./detail-column";
import { PlacesMap } from "./places-map";
import { formatNumber } from "@/lib/i18n/locale-format";

export interface MemoriesScreenProps {
  people: PersonSummary[];
  // The library's distinct scene labels, null until the statistics are loaded.
  momentsCount: number | null;
  // The library holds no item at all.
  libraryEmpty: boolean;
  calendarBounds: CalendarBounds | null;
  calendarFilter: MediaFilter;
  // Changes whenever the library may have changed, so the figures are read again.
  libraryVersion: number;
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


// The detail column offers this many of a memory's newest items as covers; the
// capsule replays at most kCapsuleItems of them and says so when a memory holds more.
const kCoverChoices = 40;
const kCapsuleItems = 1000;

// About the cards of a wide window's first view.
const kFirstCards = 12;

const matches = (bucket: MemoryBucket, query: string) =>
  [bucket.title, bucket.subtitle, bucket.dateRangeLabel, bucket.placeLabel ?? ""].some((text) => text.toLowerCase().includes(query));

// Memories: the whole library grouped by month and scene, place, scene, trip or event
// (the core counts every bucket), with the selected memory's details, a small map of
// the places, and the capsule that replays a memory.
export function MemoriesScreen(props: MemoriesScreenProps) {
  const t = useT();
  const language = useLanguage();
  const { exploreSeed, onExploreSeedConsumed, calendarFilter, libraryVersion } = props;
  const [mode, setMode] = useState<BucketKind>(exploreSeed ?? "timeline");
  const [chosenId, setChosenId] = useState<string | null>(null);
  const [capsuleFor, setCapsuleFor] = useState<string | null>(null);
  const [query, setQuery] = useState("");
  const [search, setSearch] = useState("");
  // Favourites toggled here show at once, before the figures are read again.
  const [favourites, setFavourites] = useState<Map<number, boolean>>(() => new Map());
  const listed = useMemoryBuckets(mode, calendarFilter, libraryVersion);
  // The trips only count towards a figure unless they are the list shown: asked once the
  // list has come, so that grouping the whole library into trips takes no reader before it.
  const trips = useMemoryBuckets("trips", calendarFilter, libraryVersion, mode === "trips" || listed.total !== null);
  const places = useMemoryPlaces(calendarFilter, libraryVersion);
  const placeEntries = useMemo(() => (places?.spots ?? []).map(entryOfSpot), [places]);
  const pins = usePlaceEntryPins(placeEntries, props.placeNamesOnlineLookup);

  useEffect(() => {
    if (exploreSeed === null) return;
    setMode(exploreSeed);
    onExploreSeedConsumed();
  }, [exploreSeed, onExploreSeedConsumed]);

  const marked = useCallback(
    (item: MediaItem): MediaItem => {
      const favourite = favourites.get(item.id);
      return favourite === undefined ? item : { ...item, isProtected: favourite };
    },
    [favourites],
  );
  // The cards of the list shown, made once per list: the other kind's answer, the places
  // and every idle stage of the screen come after it and redraw the screen meanwhile.
  const shownBuckets = (mode === "trips" ? trips : listed).buckets;
  const allBuckets = useMemo(() => {
    const names: BucketNames = {
      label: (slug) => smartLabelName(slug, { exists: keyExists, t }),
      month: (key) => monthHeading(key, language),
      items: (count) => t("libraryScreen.itemsCount", { count }),
      photosAndVideos: (count) => t("time.timelineMonthTotal", { count }),
      eventScore: (items, score) => t("memoriesScreen.eventScore", { items, score }),
    };
    return shownBuckets.map((summary) => {
      const bucket = bucketOf(summary, names);
      return { ...bucket, cover: bucket.cover && marked(bucket.cover), extraCovers: bucket.extraCovers.map(marked) };
    });
  }, [shownBuckets, t, language, marked]);
  const buckets = useMemo(() => (search === "" ? allBuckets : allBuckets.filter((b) => matches(b, search))), [allBuckets, search]);
  const selected = buckets.find((b) => b.id === chosenId) ?? buckets[0] ?? null;
  const detailMedia = useBucketMedia(selected, calendarFilter, libraryVersion, kCoverChoices);
  const detailItems = useMemo(() => detailMedia.map(marked), [detailMedia, marked]);
  const capsuleOpen = selected !== null && capsuleFor === selected.id;
  const capsuleMedia = useBucketMedia(capsuleOpen ? selected : null, calendarFilter, libraryVersion, kCapsuleItems);
  const capsuleItems = useMemo(() => capsuleMedia.map(marked), [capsuleMedia, marked]);
  const knownItems = useMemo(
    () => [...buckets.flatMap((b) => (b.cover ? [b.cover, ...b.extraCovers] : b.extraCovers)), ...detailItems],
    [buckets, detailItems],
  );
  const bucketIds = useMemo(() => buckets.map((b) => b.id), [buckets]);
  const covers = useBucketCovers(bucketIds, knownItems);
  const coverOf = useCallback((bucket: MemoryBucket) => {
    const chosen = covers.coverItem(bucket.id);
    return chosen ? marked(chosen) : bucket.cover;
  }, [covers, marked]);

  // The capsule belongs to the selected memory: choosing another closes it.
  const select = useCallback((bucket: MemoryBucket) => {
    setChosenId(bucket.id);
    setCapsuleFor((open) => (open === bucket.id ? open : null));
  }, []);
  const open = useCallback((bucket: MemoryBucket) => {
    setChosenId(bucket.id);
    setCapsuleFor(bucket.itemCount > 0 ? bucket.id : null);
  }, []);
  const { onProtectedToggle } = props;
  const toggleFavourite = useCallback(
    (id: number, value: boolean) => {
      setFavourites((before) => new Map(before).set(id, value));
      onProtectedToggle(id, value);
    },
    [onProtectedToggle],
  );

  // The first cards show before the layout of those below them and of the places map.
  const shownList = mode === "trips" ? trips : listed;
  const cardsWhole = useIdleStages(1, shownList.answered, mode) > 0;
  const mapDrawn = useIdleStages(1, cardsWhole, "map") > 0;
  const placesCount = places?.placeCount ?? 0;
  const sections = bucketSections(mode, cardsWhole ? buckets : buckets.slice(0, kFirstCards));
  const years = yearsCovered(props.calendarBounds);
  const moments = props.momentsCount;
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
            value={query}
            onChange={(text) => {
              setQuery(text);
              if (text.trim() === "") setSearch("");
            }}
            onEnter={() => setSearch(query.trim().toLowerCase())}
            className="min-w-72"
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
          value={moments === null ? "—" : formatNumber(moments)}
          detail={props.libraryEmpty ? t("memoriesScreen.statMomentsDetailEmpty") : t("memoriesScreen.statMomentsDetailGrowing")}
        />
        <StatCard
          label={t("memoriesScreen.statPlaces")}
          value={places === null ? "—" : formatNumber(placesCount)}
          detail={placesCount === 0 ? t("memoriesScreen.statPlacesNoGeo") : t("memoriesScreen.statPlacesOnMap", { count: Math.min(pins.pins.length, 999) })}
        />
        <StatCard
          label={t("memoriesScreen.statTrips")}
          value={trips.total === null ? "—" : formatNumber(trips.total)}
          detail={t("memoriesScreen.statTripsDetail")}
        />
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
            <Chip onClick={() => props.onOpenLibraryWithFilter({ ...calendarFilter, isProtected: true })}>{t("memoriesScreen.chipFavorites")}</Chip>
          </div>
          {sections.length === 0 ? (
            shownList.loading ? (
              <p className="flex items-center gap-2 p-6 text-sm text-sorvi-muted" role="status">
                <Spinner />
                {t("memoriesScreen.loadingMemories")}
              </p>
            ) : (
              <p className="sorvi-glass rounded-3xl p-6 text-sm text-sorvi-muted">{t("memoriesScreen.emptyState")}</p>
            )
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
                      onProtectedToggle={toggleFavourite}
                    />
                  ))}
                </div>
              </section>
            ))
          )}
          {mode === "timeline" && listed.hasMore ? (
            <button type="button" disabled={listed.loading} onClick={listed.loadMore} className="self-center rounded-2xl border border-sorvi-border bg-white px-4 py-2 text-sm font-semibold disabled:opacity-60">
              {listed.loading ? <Spinner /> : null}
              {t("memoriesScreen.showEarlierMonths")}
            </button>
          ) : null}
        </div>
        <aside className="flex w-full shrink-0 flex-col gap-4 xl:w-[360px]">
          <DetailColumn
            bucket={selected}
            cover={selected ? coverOf(selected) : null}
            items={detailItems}
            people={props.people}
            storedCover={selected ? (covers.covers[selected.id] ?? null) : null}
            onSetCover={(mediaId) => selected && void covers.setCover(selected.id, mediaId)}
            onRelive={() => selected && setCapsuleFor(selected.id)}
            onOpenLibrary={() => selected && props.onOpenLibraryWithFilter(bucketFilter(selected, calendarFilter))}
            onCreateExport={() => selected && props.onOpenExportWithFilter(bucketFilter(selected, calendarFilter))}
            onProtectedToggle={toggleFavourite}
          />
          <PlacesMap drawn={mapDrawn} pins={pins.pins} hint={pins.hint} placesCount={placesCount} onExploreAll={props.onOpenMapTab} />
        </aside>
      </div>
      <MemoryCapsule
        open={capsuleOpen}
        onClose={() => setCapsuleFor(null)}
        placeLabel={selected?.title ?? ""}
        items={capsuleItems}
        totalCount={selected?.itemCount}
        badgeVariant={selected?.kind === "places" ? "place" : "memory"}
        onMediaUpdated={props.onMediaItemUpdated}
        people={props.people}
        onProtectedToggle={toggleFavourite}
      />
    </section>
  );

  function sectionTitle(kind: BucketKind, monthKey: string | null): string {
    if (kind !== "timeline") return t(kSections[kind]);
    return monthKey ? monthHeading(monthKey, language) : t("memoriesScreen.sectionByMonth");
  }
}
