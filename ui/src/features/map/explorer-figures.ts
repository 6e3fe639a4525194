// What the places explorer computes from the map's items and pins: capture years and
// the year range, the pins and items shown for it, the selected place's items and
// month buckets, the header figures, travel records, country coverage, search and
// "on this day".

import { countryAt, countryOfPin, countryPartOfLabel, type Country } from "@/lib/world-map";
import { kPinnedPlace, pinId, type PlacePin } from "@/lib/place-pins";
import type { MapPlaces, MediaFilter, MediaItem } from "@/types/records";
import { shortDate } from "@/lib/short-date";

export type YearRange = readonly [number, number];

export function isWholeRange(range: YearRange | null, years: number[]): boolean {
  return range === null || years.length === 0 || (range[0] === years[0] && range[1] === years[years.length - 1]);
}

// The library filter of a year range: none for every year, else its first and last day.
export function rangeFilter(range: YearRange | null, years: number[]): MediaFilter {
  if (range === null || isWholeRange(range, years)) return {};
  return { capturedAfter: `${range[0]}-01-01`, capturedBefore: `${range[1]}-12-31` };
}

const byCaptureDescending = (a: MediaItem, b: MediaItem) => {
  const left = a.capturedAt ?? "";
  const right = b.capturedAt ?? "";
  return left < right ? 1 : left > right ? -1 : 0;
};

export interface MonthBucket {
  monthKey: string;
  bucketId: string;
  // Oldest first.
  items: MediaItem[];
  dateFrom: string;
  dateTo: string;
  heuristicCover: MediaItem;
}

// The selected place's items grouped by capture month, newest month first.
export function monthBuckets(items: MediaItem[], label: string): MonthBucket[] {
  const groups = new Map<string, MediaItem[]>();
  for (const item of items) {
    const captured = item.capturedAt ?? "";
    if (captured.length < 7) continue;
    const key = captured.slice(0, 7);
    const group = groups.get(key);
    if (group) group.push(item);
    else groups.set(key, [item]);
  }
  const buckets: MonthBucket[] = [];
  for (const [monthKey, group] of groups) {
    const oldestFirst = [...group].sort((a, b) => -byCaptureDescending(a, b));
    const dates = oldestFirst.map((item) => (item.capturedAt ?? "").slice(0, 10)).sort();
    buckets.push({
      monthKey,
      bucketId: `place:${label}|month:${monthKey}`,
      items: oldestFirst,
      dateFrom: dates[0] ?? "",
      dateTo: dates[dates.length - 1] ?? "",
      heuristicCover: heuristicCover(oldestFirst),
    });
  }
  return buckets.sort((a, b) => (a.monthKey < b.monthKey ? 1 : a.monthKey > b.monthKey ? -1 : 0));
}

// The item with the highest aesthetic score (missing counts as 0); the newest among
// equals; among the items with a picture while there are any (a file that could not be
// read has none).
function heuristicCover(oldestFirst: MediaItem[]): MediaItem {
  const pictured = oldestFirst.filter((item) => item.thumbnailPath);
  const candidates = pictured.length > 0 ? pictured : oldestFirst;
  let best = candidates[0];
  for (const item of candidates) {
    if ((item.aestheticScore ?? 0) >= (best.aestheticScore ?? 0)) best = item;
  }
  return best;
}

const kDayText = /^\d{4}-\d{2}-\d{2}$/;

// A capture day ("YYYY-MM-DD") in the language's words; other texts as they are.
export function dayText(day: string, language?: string): string {
  return kDayText.test(day) ? shortDate(day, language) : day;
}

// "from — to", one date when both are the same day, "—" when one is missing; in the
// language's words.
export function bucketDateText(bucket: Pick<MonthBucket, "dateFrom" | "dateTo">, language?: string): string {
  if (bucket.dateFrom === "" || bucket.dateTo === "") return "—";
  const from = dayText(bucket.dateFrom, language);
  return bucket.dateFrom === bucket.dateTo ? from : `${from} — ${dayText(bucket.dateTo, language)}`;
}

const kEarthRadiusKm = 6371;
const radians = (degrees: number) => (degrees * Math.PI) / 180;

// The great-circle distance between two positions on a sphere of the Earth's radius.
export function haversineKm(a: { lat: number; lon: number }, b: { lat: number; lon: number }): number {
  const dLat = radians(b.lat - a.lat);
  const dLon = radians(b.lon - a.lon);
  const h = Math.sin(dLat / 2) ** 2 + Math.cos(radians(a.lat)) * Math.cos(radians(b.lat)) * Math.sin(dLon / 2) ** 2;
  return 2 * kEarthRadiusKm * Math.asin(Math.min(1, Math.sqrt(h)));
}

export interface HeaderFigures {
  countries: number;
  places: number;
  km: number;
}

// Countries and places of the pins, and the distance along them in their order. A
// pin of GPS positions without a place name is a place of its own, in the country
// the outline has there: all such pins share one label, which names neither.
export function headerFigures(pins: PlacePin[], outlines: Country[]): HeaderFigures {
  const countries = new Set<string>();
  const places = new Set<string>();
  let km = 0;
  pins.forEach((pin, index) => {
    const country = countryOfPin(pin, outlines);
    if (country !== null) countries.add(country);
    places.add(pin.label === kPinnedPlace ? pinId(pin) : pin.label);
    if (index > 0) km += haversineKm(pins[index - 1], pin);
  });
  return { countries: countries.size, places: places.size, km: Math.round(km) };
}

// The located items furthest north, south, east and west.
export type TravelRecords = Omit<MapPlaces, "spots">;

// Pin counts summed per country: the outline's country at the pin, else the last part
// of its label.
export function countryCoverage(pins: PlacePin[], countries: Country[]): Map<string, number> {
  const coverage = new Map<string, number>();
  for (const pin of pins) {
    const name = countryAt(countries, pin.lon, pin.lat)?.name || countryPartOfLabel(pin.label);
    if (!name) continue;
    coverage.set(name, (coverage.get(name) ?? 0) + pin.count);
  }
  return coverage;
}

export const kSearchLimit = 8;

// Places whose label, as the screen shows it (`shown`), holds the query in any case:
// one pin per label, most items first.
export function searchSuggestions(pins: PlacePin[], query: string, shown: (label: string) => string = (label) => label): PlacePin[] {
  const needle = query.trim().toLowerCase();
  if (needle === "") return [];
  const byLabel = new Map<string, PlacePin>();
  for (const pin of pins) byLabel.set(pin.label.toLowerCase(), pin);
  return [...byLabel.entries()]
    .map(([, pin]) => pin)
    .sort((a, b) => b.count - a.count)
    .filter((pin) => shown(pin.label).toLowerCase().includes(needle))
    .slice(0, kSearchLimit);
}

// The library filter of a place label: the last part is the country, the first the
// city when there are two or more.
export function placeFilter(label: string): MediaFilter {
  const parts = label
    .split(",")
    .map((part) => part.trim())
    .filter((part) => part !== "");
  const filter: MediaFilter = {};
  if (parts.length >= 2) filter.placeCity = parts[0];
  if (parts.length >= 1) filter.placeCountry = parts[parts.length - 1];
  return filter;
}

// What the capsule replays: the chosen item alone (all items once it is gone), else
// the chosen month's items, else every item of the place.
export function capsuleItems(items: MediaItem[], buckets: MonthBucket[], chosenItemId: number | null, chosenBucketId: string | null): MediaItem[] {
  if (chosenItemId !== null) {
    const item = items.find((i) => i.id === chosenItemId);
    return item ? [item] : items;
  }
  if (chosenBucketId !== null) {
    const bucket = buckets.find((b) => b.bucketId === chosenBucketId);
    if (bucket && bucket.items.length > 0) return bucket.items;
  }
  return items;
}
