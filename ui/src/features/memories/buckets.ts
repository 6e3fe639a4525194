// Memory buckets as the screen shows them: the core counts the library's buckets
// (month and scene, place, scene, trip, event) over the whole catalogue; each bucket
// gets its titles here, its date range, and the filter that shows the same media in
// the library. The subtitles are fixed English texts.

import type { MediaFilter, MediaItem, MemoryBucketMediaQuery, MemoryBucketSummary, MemoryKind } from "@/types/records";
import { formatNumber } from "@/lib/i18n/locale-format";
import { shortDate } from "@/lib/short-date";

export type BucketKind = MemoryKind;

export interface MemoryBucket {
  // Also the key its chosen cover is stored under.
  id: string;
  kind: BucketKind;
  title: string;
  subtitle: string;
  cover: MediaItem | null;
  extraCovers: MediaItem[];
  itemCount: number;
  photos: number;
  videos: number;
  faces: number;
  dateRangeLabel: string;
  firstCapturedAt: string | null;
  lastCapturedAt: string | null;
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
  // An event album's subtitle: "3 items · score 7".
  eventScore(items: string, score: string): string;
}

export const kUnlabelled = "_general";

const kDayText = /^\d{4}-\d{2}-\d{2}/;

// "-" without capture times; one day as "3 May 2024"; else "3 May - 9 Jun 2024", with
// the first day's year too when the range spans years ("22 Jan 2012 - 21 Dec 2023"), as
// a memory of the whole library often does (in the chosen language); read from the
// capture texts so no time zone moves a day.
export function dateRangeOf(first: string | null, last: string | null, locale?: string): string {
  const days = [first, last].filter((text): text is string => text !== null && kDayText.test(text)).sort();
  if (days.length === 0) return "-";
  const start = days[0];
  const end = days[days.length - 1];
  if (start.slice(0, 10) === end.slice(0, 10)) return shortDate(start, locale);
  const sameYear = start.slice(0, 4) === end.slice(0, 4);
  return `${shortDate(start, locale, { year: !sameYear })} - ${shortDate(end, locale)}`;
}

function titles(summary: MemoryBucketSummary, names: BucketNames): { title: string; subtitle: string } {
  const count = summary.itemCount;
  switch (summary.kind) {
    case "timeline": {
      const month = summary.monthKey ?? "";
      return summary.sceneLabel
        ? { title: names.label(summary.sceneLabel), subtitle: names.month(month) }
        : { title: names.month(month), subtitle: names.items(count) };
    }
    case "places":
      return { title: summary.placeKey ?? "", subtitle: names.items(count) };
    case "moments":
      return { title: names.label(summary.sceneLabel ?? ""), subtitle: names.photosAndVideos(count) };
    case "trips":
      return { title: summary.title ?? "", subtitle: summary.placeLabel || names.items(count) };
    case "events":
      return { title: summary.title ?? "", subtitle: names.eventScore(names.items(count), formatNumber(Math.round(summary.score ?? 0))) };
  }
}

// The screen's bucket of one the core counted.
export function bucketOf(summary: MemoryBucketSummary, names: BucketNames): MemoryBucket {
  const labelled = (summary.kind === "timeline" || summary.kind === "moments") && summary.sceneLabel !== null;
  return {
    id: summary.id,
    kind: summary.kind,
    ...titles(summary, names),
    cover: summary.covers[0] ?? null,
    extraCovers: summary.covers.slice(1, 4),
    itemCount: summary.itemCount,
    photos: summary.photoCount,
    videos: summary.videoCount,
    faces: summary.faceCount,
    dateRangeLabel: dateRangeOf(summary.firstCapturedAt, summary.lastCapturedAt),
    firstCapturedAt: summary.firstCapturedAt,
    lastCapturedAt: summary.lastCapturedAt,
    placeLabel: summary.placeLabel || null,
    placeKey: summary.kind === "places" ? summary.placeKey : null,
    monthKey: summary.kind === "timeline" ? summary.monthKey : null,
    sceneSlug: labelled ? summary.sceneLabel : null,
    tagSlugs: labelled && summary.sceneLabel ? [summary.sceneLabel] : [],
    mediaIds: summary.kind === "trips" || summary.kind === "events" ? summary.mediaIds : null,
  };
}

// The request for a page of the media a bucket counts, under the screen's filter.
export function bucketMediaQuery(bucket: MemoryBucket, filter: MediaFilter, offset: number, limit: number): MemoryBucketMediaQuery {
  return {
    kind: bucket.kind,
    monthKey: bucket.monthKey,
    sceneLabel: bucket.sceneSlug,
    placeKey: bucket.placeKey,
    mediaIds: bucket.mediaIds ?? [],
    filter,
    offset,
    limit,
  };
}

const pad2 = (n: number) => String(n).padStart(2, "0");

function lastDayOf(monthKey: string): string {
  const [year, month] = monthKey.split("-").map(Number);
  return `${monthKey}-${pad2(new Date(Date.UTC(year, month, 0)).getUTCDate())}`;
}

// The library filter that shows a bucket's media, on top of the screen's filter. A
// place bucket holds its place as well as its dates, so the library shows that place
// only, not everything taken in the same days; every item of a place bucket carries
// its city and country, so its cover tells them.
export function bucketFilter(bucket: MemoryBucket, base: MediaFilter): MediaFilter {
  switch (bucket.kind) {
    case "timeline": {
      if (!bucket.monthKey) return { ...base };
      const filter: MediaFilter = { ...base, capturedAfter: `${bucket.monthKey}-01`, capturedBefore: lastDayOf(bucket.monthKey) };
      if (bucket.sceneSlug) filter.smartLabel = bucket.sceneSlug;
      return filter;
    }
    case "places": {
      const filter: MediaFilter = { ...base };
      const first = bucket.firstCapturedAt ?? "";
      const last = bucket.lastCapturedAt ?? "";
      if (first.length >= 10 && last.length >= 10) {
        filter.capturedAfter = first.slice(0, 10);
        filter.capturedBefore = last.slice(0, 10);
      }
      const city = (bucket.cover?.placeCity ?? "").trim();
      const country = (bucket.cover?.placeCountry ?? "").trim();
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
