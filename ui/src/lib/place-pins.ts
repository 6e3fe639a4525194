// Place pins: one mark per place on a map, built from the media list. Items with GPS
// make pins where they were taken; items with only a city and country are placed by
// the coordinates the core resolved for that text, or else where the GPS items of the
// same text were taken. The hints and the "Pinned place" label are fixed English.

import type { MediaItem, PlaceSpot } from "@/types/records";

export interface PlacePin {
  label: string;
  lat: number;
  lon: number;
  count: number;
}

export interface LatLon {
  lat: number;
  lon: number;
}

export const kPinnedPlace = "Pinned place";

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
  add(at: LatLon, count: number): void {
    this.lat += at.lat * count;
    this.lon += at.lon * count;
    this.n += count;
  }
  value(): LatLon {
    return { lat: this.lat / this.n, lon: this.lon / this.n };
  }
}

// The pins of a set of place entries, most items first, each with an id of its own.
// `resolved` maps a place text to the coordinates the core found for it. Entries with
// only a place text whose position falls in the cell of a GPS pin of the same text
// join that pin: two pins with one id would be drawn, selected and toured as one.
export function buildPins(entries: PlaceEntry[], resolved: ReadonlyMap<string, LatLon>): PlacePin[] {
  const gpsPins = new Map<string, { label: string; at: Mean; named: number }>();
  const gpsByText = new Map<string, Mean>();
  const named = new Map<string, number>();
  for (const { text, at, count } of entries) {
    if (at) {
      const label = text === "" ? kPinnedPlace : text;
      const id = pinId({ label, ...at });
      const pin = gpsPins.get(id) ?? { label, at: new Mean(), named: 0 };
      pin.at.add(at, count);
      gpsPins.set(id, pin);
      if (text !== "") {
        const mean = gpsByText.get(text) ?? new Mean();
        mean.add(at, count);
        gpsByText.set(text, mean);
      }
    } else if (text !== "") {
      named.set(text, (named.get(text) ?? 0) + count);
    }
  }
  const namedPins: PlacePin[] = [];
  for (const [text, count] of named) {
    const at = resolved.get(text) ?? gpsByText.get(text)?.value();
    if (!at) continue;
    const sameCell = gpsPins.get(pinId({ label: text, ...at }));
    if (sameCell) sameCell.named += count;
    else namedPins.push({ label: text, lat: at.lat, lon: at.lon, count });
  }
  const pins: PlacePin[] = [...gpsPins.values()].map(({ label, at, named: extra }) => ({ label, ...at.value(), count: at.n + extra }));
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
