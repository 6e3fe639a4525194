// Memory buckets: the media list grouped five ways (month and scene, place, scene,
// trip, event). Each bucket knows its cover, counts, dates and the filter that shows
// the same media in the library. The subtitles are fixed English texts.

import { mostFrequentPlace, placeText } from "@/lib/place-pins";
import { sceneLabels } from "@/lib/scene-labels";
import type { EventAlbum, MediaFilter, MediaItem, TripCluster } from "@/types/records";
import { formatDay, formatNumber } from "@/lib/i18n/locale-format";

export type BucketKind = "timeline" | "places" | "moments" | "trips" | "events";

export interface MemoryBucket {
  // Also the key its chosen cover is stored under.
  id: string;
  kind: BucketKind;
  title: string;
  subtitle: string;
  cover: MediaItem | null;
  extraCovers: MediaItem[];
  photos: number;
  videos: number;
  dateRangeLabel: string;
  placeLabel: string | null;
  placeKey: string | null;
  monthKey: string | null;
  sceneSlug: string | null;
  tagSlugs: string[];
  // Trips and events: the media ids the core grouped.
  mediaIds: number[] | null;
}

export interface BucketNames {
  label(slug: string): string;
  // "May 2024" for "2024-05", in the interface language.
  month(key: string): string;
  // "3 items" and "3 photos & videos", in the interface language's plural forms.
  items(count: number): string;
  photosAndVideos(count: number): string;
}

export const kMaxBuckets = 48;
export const kUnlabelled = "_general";

export function firstLabel(item: Pick<MediaItem, "sceneTags">): string | null {
  return sceneLabels(item.sceneTags)[0]?.label ?? null;
}

const capturedText = (item: MediaItem) => item.capturedAt ?? "";
const newestFirst = (a: MediaItem, b: MediaItem) => (capturedText(a) < capturedText(b) ? 1 : capturedText(a) > capturedText(b) ? -1 : 0);
const byDescending = (score: (item: MediaItem) => number) => (a: MediaItem, b: MediaItem) => score(b) - score(a);
const finiteOr = (value: number | null | undefined, fallback: number | null) =>
  value !== null && value !== undefined && Number.isFinite(value) ? value : fallback;

// "-" without capture times; one day as "3 May 2024"; else "3 May - 9 Jun 2024"
// (system locale), read from the capture texts so no time zone moves a day.
export function dateRangeText(items: Pick<MediaItem, "capturedAt">[], locale?: string): string {
  const days = items
    .map((item) => item.capturedAt ?? "")
    .filter((text) => /^\d{4}-\d{2}-\d{2}/.test(text))
    .sort();
  if (days.length === 0) return "-";
  const first = days[0];
  const last = days[days.length - 1];
  const withYear = { day: "numeric", month: "short", year: "numeric" } as const;
  if (first.slice(0, 10) === last.slice(0, 10)) return formatDay(first, withYear, locale);
  const start = formatDay(first, { day: "numeric", month: "short" }, locale);
  return `${start} - ${formatDay(last, withYear, locale)}`;
}

function groupBy<K>(items: MediaItem[], keyOf: (item: MediaItem) => K | null): Map<K, MediaItem[]> {
  const groups = new Map<K, MediaItem[]>();
  for (const item of items) {
    const key = keyOf(item);
    if (key === null) continue;
    const list = groups.get(key);
    if (list) list.push(item);
    else groups.set(key, [item]);
  }
  return groups;
}

function countsOf(items: MediaItem[]): { photos: number; videos: number } {
  const videos = items.filter((item) => item.mediaType === "video").length;
  return { photos: items.length - videos, videos };
}

type BucketCore = Pick<MemoryBucket, "id" | "kind" | "title" | "subtitle"> & Partial<MemoryBucket>;

// A bucket over its items in cover order: the first is the cover, the next three the
// extra covers.
function bucket(fields: BucketCore, ordered: MediaItem[]): MemoryBucket {
  return {
    placeLabel: mostFrequentPlace(ordered),
    placeKey: null,
    monthKey: null,
    sceneSlug: null,
    tagSlugs: [],
    mediaIds: null,
    ...fields,
    cover: ordered[0] ?? null,
    extraCovers: ordered.slice(1, 4),
    ...countsOf(ordered),
    dateRangeLabel: dateRangeText(ordered),
  };
}

function timelineBuckets(items: MediaItem[], names: BucketNames): MemoryBucket[] {
  const groups = groupBy(items, (item) => {
    const captured = item.capturedAt ?? "";
    if (captured.length < 7) return null;
    return `${captured.slice(0, 7)}|${firstLabel(item) ?? kUnlabelled}`;
  });
  const keys = [...groups.keys()].sort((a, b) => {
    const [monthA, labelA] = a.split("|");
    const [monthB, labelB] = b.split("|");
    if (monthA !== monthB) return monthA < monthB ? 1 : -1;
    if ((labelA === kUnlabelled) !== (labelB === kUnlabelled)) return labelA === kUnlabelled ? 1 : -1;
    return labelA < labelB ? -1 : labelA > labelB ? 1 : 0;
  });
  return keys.map((key) => {
    const [month, label] = key.split("|");
    const list = groups.get(key) ?? [];
    const ordered = [...list].sort(byDescending((item) => finiteOr(item.aestheticScore, 0) ?? 0));
    const labelled = label !== kUnlabelled;
    return bucket(
      {
        id: `timeline:${key}`,
        kind: "timeline",
        title: labelled ? names.label(label) : names.month(month),
        subtitle: labelled ? names.month(month) : names.items(list.length),
        monthKey: month,
        sceneSlug: labelled ? label : null,
        tagSlugs: labelled ? [label] : [],
      },
      ordered,
    );
  });
}

const largestFirst = <K>(groups: Map<K, MediaItem[]>) =>
  [...groups.entries()].sort((a, b) => b[1].length - a[1].length).slice(0, kMaxBuckets);

function placeBuckets(items: MediaItem[], names: BucketNames): MemoryBucket[] {
  return largestFirst(groupBy(items, (item) => placeText(item) || null)).map(([place, list]) =>
    bucket(
      { id: `place:${place}`, kind: "places", title: place, subtitle: names.items(list.length), placeLabel: place, placeKey: place },
      [...list].sort(newestFirst),
    ),
  );
}

function momentBuckets(items: MediaItem[], names: BucketNames): MemoryBucket[] {
  return largestFirst(groupBy(items, firstLabel)).map(([label, list]) =>
    bucket(
      {
        id: `moment:${label}`,
        kind: "moments",
        title: names.label(label),
        subtitle: names.photosAndVideos(list.length),
        sceneSlug: label,
        tagSlugs: [label],
      },
      [...list].sort(newestFirst),
    ),
  );
}

function listed(ids: number[], byId: Map<number, MediaItem>): MediaItem[] {
  return ids.map((id) => byId.get(id)).filter((item): item is MediaItem => item !== undefined);
}

function tripBuckets(trips: TripCluster[], byId: Map<number, MediaItem>, names: BucketNames): MemoryBucket[] {
  return trips.slice(0, kMaxBuckets).map((trip) =>
    bucket(
      {
        id: `trip:${trip.id}`,
        kind: "trips",
        title: trip.title,
        subtitle: trip.placeLabel || names.items(trip.itemCount),
        placeLabel: trip.placeLabel || null,
        mediaIds: trip.mediaIds,
      },
      listed(trip.mediaIds, byId).sort(newestFirst),
    ),
  );
}

function eventBuckets(events: EventAlbum[], byId: Map<number, MediaItem>, names: BucketNames): MemoryBucket[] {
  const score = (item: MediaItem) => finiteOr(item.highlightScore, null) ?? finiteOr(item.aestheticScore, 0) ?? 0;
  return events.slice(0, kMaxBuckets).map((album) =>
    bucket(
      {
        id: `event:${album.id}`,
        kind: "events",
        title: album.title,
        subtitle: `${names.items(album.itemCount)} · score ${formatNumber(Math.round(album.score))}`,
        placeLabel: album.placeLabel || null,
        mediaIds: album.mediaIds,
      },
      listed(album.mediaIds, byId).sort(byDescending(score)),
    ),
  );
}

export function buildBuckets(
  kind: BucketKind,
  items: MediaItem[],
  groupings: { trips: TripCluster[]; events: EventAlbum[] },
  names: BucketNames,
): MemoryBucket[] {
  switch (kind) {
    case "timeline":
      return timelineBuckets(items, names);
    case "places":
      return placeBuckets(items, names);
    case "moments":
      return momentBuckets(items, names);
    case "trips":
      return tripBuckets(groupings.trips, new Map(items.map((item) => [item.id, item])), names);
    case "events":
      return eventBuckets(groupings.events, new Map(items.map((item) => [item.id, item])), names);
  }
}

// The media of a bucket, newest first, as the capsule, the cover strip and the detail
// counts show them. A moment holds every item that carries its label, not only those
// whose first label it is.
export function bucketItems(bucket: MemoryBucket, items: MediaItem[]): MediaItem[] {
  let chosen: MediaItem[];
  switch (bucket.kind) {
    case "timeline":
      chosen = items.filter(
        (item) => (item.capturedAt ?? "").startsWith(bucket.monthKey ?? "\u0000") && firstLabel(item) === bucket.sceneSlug,
      );
      break;
    case "places":
      chosen = items.filter((item) => placeText(item) === bucket.placeKey);
      break;
    case "moments":
      chosen = items.filter((item) => sceneLabels(item.sceneTags).some((l) => l.label === bucket.sceneSlug));
      break;
    default: {
      const ids = new Set(bucket.mediaIds ?? []);
      chosen = items.filter((item) => ids.has(item.id));
    }
  }
  return [...chosen].sort(newestFirst);
}

const pad2 = (n: number) => String(n).padStart(2, "0");

function lastDayOf(monthKey: string): string {
  const [year, month] = monthKey.split("-").map(Number);
  return `${monthKey}-${pad2(new Date(Date.UTC(year, month, 0)).getUTCDate())}`;
}

// The library filter that shows a bucket's media, on top of the screen's filter. A
// place bucket holds its place as well as its dates, so the library shows that place
// only, not everything taken in the same days.
export function bucketFilter(bucket: MemoryBucket, base: MediaFilter, items: MediaItem[]): MediaFilter {
  switch (bucket.kind) {
    case "timeline": {
      if (!bucket.monthKey) return { ...base };
      const filter: MediaFilter = { ...base, capturedAfter: `${bucket.monthKey}-01`, capturedBefore: lastDayOf(bucket.monthKey) };
      if (bucket.sceneSlug) filter.smartLabel = bucket.sceneSlug;
      return filter;
    }
    case "places": {
      const here = items.filter((item) => placeText(item) === bucket.placeKey);
      const filter: MediaFilter = { ...base };
      const days = here.map((item) => item.capturedAt ?? "").filter((text) => text.length >= 10).sort();
      if (days.length > 0) {
        filter.capturedAfter = days[0].slice(0, 10);
        filter.capturedBefore = days[days.length - 1].slice(0, 10);
      }
      const city = (here[0]?.placeCity ?? "").trim();
      const country = (here[0]?.placeCountry ?? "").trim();
      if (city !== "") filter.placeCity = city;
      if (country !== "") filter.placeCountry = country;
      return filter;
    }
    case "moments":
      return bucket.sceneSlug ? { ...base, smartLabel: bucket.sceneSlug } : { ...base };
    case "trips":
    case "events":
      return { ...base, idIn: bucket.mediaIds ?? [] };
  }
}
