import { describe, expect, it } from "vitest";
import { makeItem } from "@/testing/data";
import type { MediaItem } from "@/types/records";
import { buildPins as buildEntryPins, entryOfItem, entryOfSpot, labelsToResolve as entryLabels, pinHint, pinId, pinOfItem, placeOfPin, type LatLon } from "./place-pins";

const buildPins = (items: MediaItem[], resolved: ReadonlyMap<string, LatLon>) => buildEntryPins(items.map(entryOfItem), resolved);
const labelsToResolve = (items: MediaItem[]) => entryLabels(items.map(entryOfItem));

describe("pin ids", () => {
  it.each([
    ["rounded to a tenth in shortest form", { lat: 48.8566, lon: 2.3522 }, "Paris, France@@48.9@@2.4"],
    ["whole numbers without a point", { lat: 2.04, lon: -0.96 }, "Paris, France@@2@@-1"],
    ["halves up, as written in decimal", { lat: 48.85, lon: 0.15 }, "Paris, France@@48.9@@0.2"],
    ["negative halves toward positive infinity", { lat: -33.45, lon: -70.65 }, "Paris, France@@-33.4@@-70.6"],
    ["no negative zero", { lat: -0.04, lon: -0.05 }, "Paris, France@@0@@0"],
    ["halves of six-decimal positions", { lat: 60.150000, lon: -122.350000 }, "Paris, France@@60.2@@-122.3"],
    ["just under a half", { lat: 60.149999, lon: -122.350001 }, "Paris, France@@60.1@@-122.4"],
  ])("%s", (_name, at, id) => {
    expect(pinId({ label: "Paris, France", ...at })).toBe(id);
  });
});

const gps = (id: number, lat: number | string, lon: number | string, city?: string, country?: string) =>
  makeItem(id, { gpsLat: lat as number, gpsLon: lon as number, placeCity: city ?? null, placeCountry: country ?? null });
const named = (id: number, city: string | null, country: string | null) =>
  makeItem(id, { placeCity: city, placeCountry: country });

describe("building pins", () => {
  // Pins of a place text with and without GPS in one cell had one id: ghost pins, two selected.
  it.each([
    ["placed at its GPS items when not resolved", new Map<string, LatLon>()],
    ["resolved into the GPS pin's cell", new Map<string, LatLon>([["Helsinki, Finland", { lat: 60.19, lon: 24.92 }]])],
  ])("joins a named item to the GPS pin of its place %s", (_name, resolved) => {
    const pins = buildPins([gps(1, 60.17, 24.94, "Helsinki", "Finland"), named(2, "Helsinki", "Finland"), named(3, "Helsinki", "Finland")], resolved);
    expect(pins).toEqual([{ label: "Helsinki, Finland", lat: 60.17, lon: 24.94, count: 3, cells: [[602, 249]], named: true }]);
  });

  // The core lists a pin's items from its cells: a pin of cells joined within a place
  // listed only the items of the cell of its mean.
  it("names the cells a pin joined and finds an item's pin by them", () => {
    const pins = buildPins(
      [gps(1, 60.17, 24.94, "Helsinki", "Finland"), gps(2, 60.34, 25.04, "Helsinki", "Finland"), gps(3, 60.1, 24.9), named(4, "Oulu", "Finland")],
      new Map([["Oulu, Finland", { lat: 65.01, lon: 25.47 }]]),
    );
    expect(pins.map(placeOfPin)).toEqual([
      { text: "Helsinki, Finland", cells: [[603, 250], [602, 249]], named: false },
      { text: "", cells: [[601, 249]], named: false },
      { text: "Oulu, Finland", cells: [], named: true },
    ]);
    expect(pinOfItem(gps(9, 60.34, 25.04, "Helsinki", "Finland"), pins)).toBe(pins[0]);
    expect(pinOfItem(gps(9, 60.1, 24.9), pins)).toBe(pins[1]);
    expect(pinOfItem(named(9, "Oulu", "Finland"), pins)).toBe(pins[2]);
    expect(pinOfItem(gps(9, 10, 10, "Helsinki", "Finland"), pins)).toBeNull();
  });

  it("gives every pin its own id", () => {
    // Resolved 80 km off, the named item is another place of that name.
    const resolved = new Map<string, LatLon>([["Helsinki, Finland", { lat: 60.9, lon: 24.94 }]]);
    const pins = buildPins(
      [gps(1, 60.17, 24.94, "Helsinki", "Finland"), gps(2, 60.171, 24.941, "Helsinki", "Finland"), named(3, "Helsinki", "Finland"), gps(4, 60.17, 24.94)],
      resolved,
    );
    expect(pins.map((pin) => [pinId(pin), pin.count])).toEqual([
      ["Helsinki, Finland@@60.2@@24.9", 2],
      ["Pinned place@@60.2@@24.9", 1],
      ["Helsinki, Finland@@60.9@@24.9", 1],
    ]);
  });

  it("prefers resolved coordinates, averages GPS per place, counts per pin and orders by count", () => {
    const resolved = new Map<string, LatLon>([["Oslo, Norway", { lat: 59.91, lon: 10.75 }]]);
    const pins = buildPins(
      [
        named(1, "Oslo", "Norway"),
        named(2, " Oslo ", "Norway"),
        named(3, "Oslo", "Norway"),
        gps(4, 60.1, 24.9),
        gps(5, "60.12", "24.94"),
        named(6, null, "Atlantis"), // neither resolved nor located: skipped
        makeItem(7), // no place data at all
      ],
      resolved,
    );
    expect(pins.map((p) => [p.label, p.count])).toEqual([
      ["Oslo, Norway", 3],
      ["Pinned place", 2],
    ]);
    expect(pins[0]).toMatchObject({ lat: 59.91, lon: 10.75 });
    expect(pins[1].lat).toBeCloseTo(60.11);
  });

  // Paris photos taken across the city made three pins of one place, "24 places" for 14.
  it("makes one pin of a place's photos across the city, and keeps other places and names apart", () => {
    const pins = buildPins(
      [
        gps(1, 48.8584, 2.2945, "Paris", "France"), // Eiffel Tower
        gps(2, 48.8606, 2.3376, "Paris", "France"), // Louvre
        gps(3, 48.8283, 2.433, "Paris", "France"), // Vincennes, another tenth-degree cell
        named(4, "Paris", "France"),
        gps(5, 48.8584, 2.2945, "Boulogne", "France"), // another name at the same spot
        gps(6, 43.7102, 7.262, "Paris", "France"), // a photo named Paris 690 km away
        gps(7, 60.16, 24.9), // places without a name stay apart
        gps(8, 60.26, 24.9),
      ],
      new Map(),
    );
    expect(pins.map((p) => [pinId(p), p.count])).toEqual([
      ["Paris, France@@48.8@@2.4", 4],
      ["Paris, France@@43.7@@7.3", 1],
      ["Boulogne, France@@48.9@@2.3", 1],
      ["Pinned place@@60.2@@24.9", 1],
      ["Pinned place@@60.3@@24.9", 1],
    ]);
    // At the mean of the GPS photos of the place.
    expect(pins[0].lat).toBeCloseTo((48.8584 + 48.8606 + 48.8283) / 3);
  });

  it("asks coordinates only for the distinct place texts of items without GPS", () => {
    const items = [named(1, "Oslo", "Norway"), named(2, "Oslo ", "Norway"), gps(3, 1, 1, "Rome", "Italy"), named(4, "", ""), named(5, "Bergen", null)];
    expect(labelsToResolve(items)).toEqual(["Bergen", "Oslo, Norway"]);
  });
});

describe("pins of the places the core counted", () => {
  it("match the pins of the same items one by one", () => {
    const items = [
      gps(1, 60.16, 24.9, "Helsinki", "Finland"),
      gps(2, 60.17, 24.92, "Helsinki", "Finland"),
      named(3, "Helsinki", "Finland"),
      named(4, "Oslo", "Norway"),
      named(5, "Oslo", "Norway"),
      gps(6, 48.86, 2.35),
    ];
    // What the core sends for them: one spot per place text and cell, at the mean
    // position of its items, and one per place text without a position.
    const spots = [
      { place: "Helsinki, Finland", lat: 60.165, lon: 24.91, count: 2 },
      { place: "", lat: 48.86, lon: 2.35, count: 1 },
      { place: "Helsinki, Finland", lat: null, lon: null, count: 1 },
      { place: "Oslo, Norway", lat: null, lon: null, count: 2 },
    ];
    const resolved = new Map<string, LatLon>([["Oslo, Norway", { lat: 59.91, lon: 10.75 }]]);
    const fromSpots = buildEntryPins(spots.map(entryOfSpot), resolved);
    const fromItems = buildPins(items, resolved);
    expect(fromSpots.map((pin) => [pinId(pin), pin.count])).toEqual(fromItems.map((pin) => [pinId(pin), pin.count]));
    expect(fromSpots[0].lat).toBeCloseTo(fromItems[0].lat);
    expect(entryLabels(spots.map(entryOfSpot))).toEqual(["Helsinki, Finland", "Oslo, Norway"]);
  });
});

describe("the hint of an empty map", () => {
  const base = { pinCount: 0, resolving: false, anyPlaceName: true, labelsSent: 2, labelsResolved: 0, onlineLookup: true };
  it.each([
    ["pins shown", { pinCount: 3 }, null],
    ["resolving", { resolving: true }, "Resolving place names on the map…"],
    ["offline and nothing cached", { onlineLookup: false }, "Turn on “Place names (online)” in Settings to resolve cities on the map (already cached places still show)."],
    ["online but unknown", {}, "Could not resolve these place names — check spelling or try library enrichment."],
    ["no label sent", { labelsSent: 0 }, "No mappable locations in the current view."],
    ["no place data", { anyPlaceName: false, labelsSent: 0 }, "Add GPS or city/country metadata to your files to see pins."],
  ])("%s", (_name, overrides, hint) => {
    expect(pinHint({ ...base, ...overrides })).toBe(hint);
  });
});
