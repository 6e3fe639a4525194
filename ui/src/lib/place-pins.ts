// Place pins: one mark per place on a map, built from the media list. Items with GPS
// make pins where they were taken; items with only a city and country are placed by
// the coordinates the core resolved for that text, or else where the GPS items of the
// same text were taken. The hints and the "Pinned place" label are fixed English.

import type { MapPlace, MediaItem, PlaceSpot } from "@/types/records";

export interface PlacePin {
  label: string;
  lat: number;
  lon: number;
  count: number;
  // The cells of positions its items lie in (latitude and longitude in tenths of a
  // degree), and whether the items of its label without a position joined it: what the
  // core lists as the pin's items.
  cells?: [number, number][];
  named?: boolean;
}

export interface LatLon {
  lat: number;
  lon: number;
}

// The label of the pins of located items without a place text: part of their pin ids,
// so the same in every language; pinLabelText words it for the screen.
export const kPinnedPlace = "Pinned place";

// A pin's label as the screen shows it: a place's own text, or for the pins of located
// items without one, "Pinned place" in the interface language.
export function pinLabelText(label: string, t: (key: string) => string): string {
  return label === kPinnedPlace ? t("placesExplorer.pinnedPlace") : label;
}

type PlaceFields = Pick<MediaItem, "placeCity" | "placeCountry">;
type LocatedFields = Pick<MediaItem, "gpsLat" | "gpsLon">;

// "City, Country" with each part trimmed; either alone when the other is missing.
export function placeText(item: PlaceFields): string {
  return [item.placeCity, item.placeCountry]
    .map((part) => (part ?? "").trim())
    .filter((part) => part !== "")
    .join(", ");
}

// A coordinate as a finite number: numbers as they are, texts that read as numbers.
export function finiteCoordinate(value: unknown): number | null {
  if (typeof value === "number") return Number.isFinite(value) ? value : null;
  if (typeof value === "string" && value.trim() !== "") {
    const number = Number(value);
    return Number.isFinite(number) ? number : null;
  }
  return null;
}

export function locationOf(item: LocatedFields): LatLon | null {
  const lat = finiteCoordinate(item.gpsLat);
  const lon = finiteCoordinate(item.gpsLon);
  return lat === null || lon === null ? null : { lat, lon };
}

// Rounded to a tenth, halves up. A fraction a hair below one half counts as a half,
// so that 48.85 rounds as the decimal it is written as, not as 488.4999...; the map
// rounds every pin's position several times, so this stays plain arithmetic.
export function roundToTenth(value: number): number {
  const tenths = value * 10;
  const whole = Math.floor(tenths);
  const rounded = (tenths - whole >= 0.5 - 1e-9 ? whole + 1 : whole) / 10;
  return rounded === 0 ? 0 : rounded; // no "-0"
}

// The id both map views and the explorer know a pin by: label@@lat@@lon, with the
// coordinates rounded to a tenth in their shortest decimal form.
export function pinId(pin: Pick<PlacePin, "label" | "lat" | "lon">): string {
  return `${pin.label}@@${String(roundToTenth(pin.lat))}@@${String(roundToTenth(pin.lon))}`;
}

// What the pins are made of: a place text ("" for none) with the position of its
// items, or none, and how many items it stands for. An item is one entry; the core
// sends the library's places already counted this way.
export interface PlaceEntry {
  text: string;
  at: LatLon | null;
  count: number;
}

export function entryOfItem(item: PlaceFields & LocatedFields): PlaceEntry {
  return { text: placeText(item), at: locationOf(item), count: 1 };
}

export function entryOfSpot(spot: PlaceSpot): PlaceEntry {
  const at = spot.lat !== null && spot.lon !== null ? { lat: spot.lat, lon: spot.lon } : null;
  return { text: spot.place.trim(), at, count: spot.count };
}

// The place texts to ask the core coordinates for: those of entries without a
// position, distinct and sorted, so that an unchanged set gives an equal list.
export function labelsToResolve(entries: PlaceEntry[]): string[] {
  const labels = new Set<string>();
  for (const entry of entries) {
    if (entry.at === null && entry.text !== "") labels.add(entry.text);
  }
  return [...labels].sort();
}

class Mean {
  lat = 0;
  lon = 0;
  n = 0;
  // The tenth-degree cell, for a cell's own mean.
  cell: [number, number] | null = null;
  add(at: LatLon, count: number): void {
    this.lat += at.lat * count;
    this.lon += at.lon * count;
    this.n += count;
  }
  value(): LatLon {
    return { lat: this.lat / this.n, lon: this.lon / this.n };
  }
}

// Places of one name this close together are one place: the photos of a city, taken
// across it, make one pin.
export const kSamePlaceKm = 50;

const kEarthRadiusKm = 6371;
const radians = (degrees: number) => (degrees * Math.PI) / 180;

// The great-circle distance between two positions, in kilometres.
export function distanceKm(a: LatLon, b: LatLon): number {
  const dLat = radians(b.lat - a.lat);
  const dLon = radians(b.lon - a.lon);
  const h = Math.sin(dLat / 2) ** 2 + Math.cos(radians(a.lat)) * Math.cos(radians(b.lat)) * Math.sin(dLon / 2) ** 2;
  return 2 * kEarthRadiusKm * Math.asin(Math.min(1, Math.sqrt(h)));
}

// One place of a name: its GPS items' mean position, their cells, how many items it
// holds and whether items of the name without a position joined it.
interface Place {
  at: Mean;
  cells: [number, number][];
  count: number;
  named?: boolean;
}

const tenths = (value: number) => Math.round(roundToTenth(value) * 10);

// The places of one name: its GPS spots (each a tenth-degree cell's mean) joined while
// any two lie within kSamePlaceKm of each other, transitively.
function placesOfName(cells: Mean[]): Place[] {
  const places: { cells: Mean[]; at: Mean }[] = [];
  for (const cell of cells) {
    const near = places.filter((place) => place.cells.some((c) => distanceKm(c.value(), cell.value()) <= kSamePlaceKm));
    const joined = { cells: [cell, ...near.flatMap((place) => place.cells)], at: new Mean() };
    for (const c of joined.cells) joined.at.add(c.value(), c.n);
    for (const place of near) places.splice(places.indexOf(place), 1);
    places.push(joined);
  }
  return places.map((place) => ({ at: place.at, cells: place.cells.map((c) => c.cell!), count: place.at.n }));
}

// The pins of a set of place entries, most items first, each with an id of its own. A
// place is one pin: the GPS items of one place text within kSamePlaceKm of each other
// make one pin at their mean position, and items with only that place text join the
// place of that text nearest to `resolved` (a place text's coordinates as the core
// found them), or without coordinates the place of that text with the most GPS items.
// GPS items without a place text ("Pinned place") make one pin per tenth-degree cell:
// nothing says two such spots are one place.
export function buildPins(entries: PlaceEntry[], resolved: ReadonlyMap<string, LatLon>): PlacePin[] {
  // Per place text, its GPS items by tenth-degree cell.
  const cellsByText = new Map<string, Map<string, Mean>>();
  const named = new Map<string, number>();
  for (const { text, at, count } of entries) {
    if (at) {
      const label = text === "" ? kPinnedPlace : text;
      const cells = cellsByText.get(label) ?? new Map<string, Mean>();
      const id = pinId({ label, ...at });
      const cell = cells.get(id) ?? new Mean();
      cell.cell ??= [tenths(at.lat), tenths(at.lon)];
      cell.add(at, count);
      cells.set(id, cell);
      cellsByText.set(label, cells);
    } else if (text !== "") {
      named.set(text, (named.get(text) ?? 0) + count);
    }
  }
  const placesByText = new Map<string, Place[]>();
  for (const [label, cells] of cellsByText) {
    const spots = [...cells.values()];
    placesByText.set(label, label === kPinnedPlace ? spots.map((at) => ({ at, cells: [at.cell!], count: at.n })) : placesOfName(spots));
  }
  const namedPins: PlacePin[] = [];
  for (const [text, count] of named) {
    const places = placesByText.get(text) ?? [];
    const at = resolved.get(text);
    // Placed where the core found the name: the nearest place of the name takes them,
    // when it is the same place. Not found: the name's place with the most photos.
    let joined: Place | null = null;
    for (const place of places) {
      if (at) {
        const distance = distanceKm(place.at.value(), at);
        if (distance <= kSamePlaceKm && (joined === null || distance < distanceKm(joined.at.value(), at))) joined = place;
      } else if (joined === null || place.at.n > joined.at.n) {
        joined = place;
      }
    }
    if (joined) {
      joined.count += count;
      joined.named = true;
    } else if (at) namedPins.push({ label: text, lat: at.lat, lon: at.lon, count, cells: [], named: true });
  }
  const pins = [...placesByText].flatMap(([label, places]) =>
    places.map((place) => ({ label, ...place.at.value(), count: place.count, cells: place.cells, named: place.named ?? false })),
  );
  return [...pins, ...namedPins].sort((a, b) => b.count - a.count);
}

export interface PinHintInputs {
  pinCount: number;
  resolving: boolean;
  // Some item has a city or a country.
  anyPlaceName: boolean;
  labelsSent: number;
  labelsResolved: number;
  onlineLookup: boolean;
}

// Why the map shows no pin, or null when it shows some.
export function pinHint(inputs: PinHintInputs): string | null {
  if (inputs.pinCount > 0) return null;
  if (inputs.resolving) return "Resolving place names on the map…";
  if (!inputs.anyPlaceName) return "Add GPS or city/country metadata to your files to see pins.";
  if (inputs.labelsSent > 0 && inputs.labelsResolved === 0 && !inputs.onlineLookup) {
    return "Turn on “Place names (online)” in Settings to resolve cities on the map (already cached places still show).";
  }
  if (inputs.labelsSent > 0) return "Could not resolve these place names — check spelling or try library enrichment.";
  return "No mappable locations in the current view.";
}

// The core's scope of a pin's items.
export function placeOfPin(pin: PlacePin): MapPlace {
  return { text: pin.label === kPinnedPlace ? "" : pin.label, cells: pin.cells ?? [], named: pin.named ?? false };
}

// The pin an item lies in: the pin of its place text whose cells hold its position,
// else, without a position, the pin of its place text that took the unplaced items.
export function pinOfItem(item: PlaceFields & LocatedFields, pins: PlacePin[]): PlacePin | null {
  const text = placeText(item);
  const label = text === "" ? kPinnedPlace : text;
  const at = locationOf(item);
  if (at) {
    const [lat, lon] = [tenths(at.lat), tenths(at.lon)];
    return pins.find((pin) => pin.label === label && (pin.cells ?? []).some(([a, b]) => a === lat && b === lon)) ?? null;
  }
  return pins.find((pin) => pin.label === text && pin.named) ?? pins.find((pin) => pin.label === text) ?? null;
}

export function hasPlaceName(item: PlaceFields): boolean {
  return (item.placeCity ?? "").trim() !== "" || (item.placeCountry ?? "").trim() !== "";
}

// The place text found most often among the items; the first one found wins ties.
export function mostFrequentPlace(items: PlaceFields[]): string | null {
  const counts = new Map<string, number>();
  let best: string | null = null;
  for (const item of items) {
    const text = placeText(item);
    if (text === "") continue;
    const n = (counts.get(text) ?? 0) + 1;
    counts.set(text, n);
    if (best === null || n > (counts.get(best) ?? 0)) best = text;
  }
  return best;
}
