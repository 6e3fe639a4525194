import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { switchLanguage, t } from "@/lib/i18n/i18n";
import { kPinnedPlace, pinId, pinLabelText, type PlacePin } from "@/lib/place-pins";
import { countriesOf } from "@/lib/world-map";
import { makeItem } from "@/testing/data";
import type { MediaItem } from "@/types/records";
import {
  bucketDateText,
  capsuleItems,
  captureYear,
  distinctYears,
  haversineKm,
  headerFigures,
  itemsInRange,
  monthBuckets,
  onThisDayItems,
  pinIdForItem,
  placeFilter,
  placeItems,
  searchSuggestions,
  travelRecords,
  visiblePins,
} from "./explorer-figures";

const paris = { placeCity: "Paris", placeCountry: "France" };
const at = (lat: number, lon: number) => ({ gpsLat: lat, gpsLon: lon });
const pin = (label: string, lat: number, lon: number, count = 1): PlacePin => ({ label, lat, lon, count });

describe("capture years", () => {
  it.each([
    ["2024-05-01T10:00:00", 2024],
    ["1999", 1999],
    ["", null],
    [null, null],
    ["abcd-01-01", null],
    ["24-05-01", null],
  ])("of %j is %j", (capturedAt, year) => {
    expect(captureYear({ capturedAt })).toBe(year);
  });

  it("are distinct and ascending, and an unset range keeps every item", () => {
    const items = [makeItem(1, { capturedAt: "2024-01-01" }), makeItem(2, { capturedAt: "2019-01-01" }), makeItem(3, { capturedAt: null }), makeItem(4, { capturedAt: "2024-06-01" })];
    expect(distinctYears(items)).toEqual([2019, 2024]);
    expect(itemsInRange(items, null)).toHaveLength(4);
    expect(itemsInRange(items, [2020, 2024]).map((i) => i.id)).toEqual([1, 4]);
  });
});

describe("visible pins", () => {
  const located = makeItem(1, { ...paris, ...at(48.86, 2.35), capturedAt: "2020-05-01" });
  const named = makeItem(2, { placeCity: "Oslo", placeCountry: "Norway", capturedAt: "2021-05-01" });
  const later = makeItem(3, { ...at(60.17, 24.94), capturedAt: "2023-05-01" });
  const items = [located, named, later];
  const pins = [pin("Paris, France", 48.86, 2.35), pin("Oslo, Norway", 59.91, 10.75), pin("Pinned place", 60.17, 24.94)];
  const years = distinctYears(items);

  it.each([
    ["the whole range", [2020, 2023], ["Paris, France", "Oslo, Norway", "Pinned place"]],
    ["a range with a located item", [2020, 2020], ["Paris, France"]],
    ["a range with an item placed by its text", [2021, 2022], ["Oslo, Norway"]],
    ["a range of a GPS item without place text", [2023, 2023], ["Pinned place"]],
    ["a range without items", [2022, 2022], []],
  ] as const)("for %s", (_, range, labels) => {
    expect(visiblePins(pins, itemsInRange(items, range), years, range).map((p) => p.label)).toEqual(labels);
  });
});

describe("the selected place", () => {
  const label = "Paris, France";
  const selected = pin(label, 48.9, 2.3);
  const items: MediaItem[] = [
    makeItem(1, { ...paris, ...at(48.91, 2.31), capturedAt: "2024-05-02T10:00:00", aestheticScore: 6 }),
    makeItem(2, { ...paris, ...at(48.88, 2.29), capturedAt: "2024-05-20T10:00:00", aestheticScore: 6 }),
    makeItem(3, { ...paris, capturedAt: "2023-11-01T09:00:00" }),
    makeItem(4, { ...paris, ...at(43.3, 5.37), capturedAt: "2024-05-03" }),
    makeItem(5, { ...paris, ...at(48.9, 2.3), capturedAt: "2024" }),
  ];

  it("holds its cell's GPS items and, for a label with a comma, the items placed by text, newest first", () => {
    expect(placeItems(items, selected).map((i) => i.id)).toEqual([2, 1, 5, 3]);
    const country = makeItem(6, { placeCountry: "France", capturedAt: "2024-01-01" });
    expect(placeItems([country, makeItem(7, { placeCountry: "France", ...at(46, 2) })], pin("France", 46, 2)).map((i) => i.id)).toEqual([7]);
    expect(placeItems(items, null)).toEqual([]);
  });

  it("groups its dated items by month, newest month first", () => {
    const buckets = monthBuckets(placeItems(items, selected), label);
    expect(buckets.map((b) => [b.bucketId, b.items.map((i) => i.id), b.dateFrom, b.dateTo])).toEqual([
      ["place:Paris, France|month:2024-05", [1, 2], "2024-05-02", "2024-05-20"],
      ["place:Paris, France|month:2023-11", [3], "2023-11-01", "2023-11-01"],
    ]);
    // Equal scores: the newest wins; a missing score counts as 0.
    expect(buckets[0].heuristicCover.id).toBe(2);
    // A file that could not be read (no thumbnail) is no cover while another has one.
    const unread = placeItems(items, selected).map((i) => ({ ...i, thumbnailPath: i.id === 2 ? null : `/t/${i.id}.jpg` }));
    expect(monthBuckets(unread, label)[0].heuristicCover.id).toBe(1);
    // The map's moment list wrote its dates as ISO text in every language.
    expect(buckets.map((b) => bucketDateText(b, "en"))).toEqual(["May 2, 2024 — May 20, 2024", "Nov 1, 2023"]);
    expect(bucketDateText(buckets[1], "de")).toBe("1. Nov. 2023");
    expect(bucketDateText({ dateFrom: "", dateTo: "2024-05-02" })).toBe("—");
  });

  it.each([
    ["all items", null, null, [2, 1, 5, 3]],
    ["the chosen item", 3, null, [3]],
    ["all items once the chosen item is gone", 99, null, [2, 1, 5, 3]],
    ["the chosen month", null, "place:Paris, France|month:2024-05", [1, 2]],
    ["all items for an unknown month", null, "place:Paris, France|month:1999-01", [2, 1, 5, 3]],
  ] as const)("replays %s", (_, itemId, bucketId, ids) => {
    const here = placeItems(items, selected);
    expect(capsuleItems(here, monthBuckets(here, label), itemId, bucketId).map((i) => i.id)).toEqual(ids);
  });
});

describe("header figures", () => {
  const outlines = countriesOf(JSON.parse(readFileSync(join(import.meta.dirname, "../../../public/flat/countries-110m.json"), "utf8")));

  it("count countries and places and add the distances between pins in their order", () => {
    const pins = [pin("Paris, France", 48.8566, 2.3522, 3), pin("London, United Kingdom", 51.5074, -0.1278), pin("Lyon, France", 45.764, 4.8357), pin("France", 46, 2)];
    const figures = headerFigures(pins, outlines);
    expect(figures.countries).toBe(2);
    expect(figures.places).toBe(4);
    const expected = haversineKm(pins[0], pins[1]) + haversineKm(pins[1], pins[2]) + haversineKm(pins[2], pins[3]);
    expect(figures.km).toBe(Math.round(expected));
    expect(headerFigures([], outlines)).toEqual({ countries: 0, places: 0, km: 0 });
  });

  // Photos with GPS but no place names yet (the usual library before place look-ups)
  // counted as "1 country · 1 place", the country being "Pinned place".
  it("count pins of GPS positions without place names by where they lie", () => {
    const pins = [pin(kPinnedPlace, 48.86, 2.35, 3), pin(kPinnedPlace, 35.66, 139.7), pin(kPinnedPlace, 35.71, 139.8), pin(kPinnedPlace, 40, -140)];
    expect(headerFigures(pins, outlines)).toMatchObject({ countries: 2, places: 4 });
    expect(headerFigures([...pins, pin("Lyon, France", 45.764, 4.8357)], outlines)).toMatchObject({ countries: 2, places: 5 });
  });

  it.each([
    ["Paris to London", { lat: 48.8566, lon: 2.3522 }, { lat: 51.5074, lon: -0.1278 }, 343.6],
    ["the same place", { lat: 10, lon: 10 }, { lat: 10, lon: 10 }, 0],
    ["antipodes", { lat: 0, lon: 0 }, { lat: 0, lon: 180 }, Math.PI * 6371],
    ["across the antimeridian", { lat: 0, lon: 179.5 }, { lat: 0, lon: -179.5 }, 111.2],
  ])("measure %s on the sphere", (_, a, b, km) => {
    expect(haversineKm(a, b)).toBeCloseTo(km, 0);
  });
});

describe("travel records", () => {
  it("take the furthest located items, the first found on a tie", () => {
    const items = [
      makeItem(1, at(10, 10)),
      makeItem(2, at(60, -20)),
      makeItem(3, at(60, 5)),
      makeItem(4, at(-30, 100)),
      makeItem(5, { placeCity: "Nowhere" }),
    ];
    const records = travelRecords(items);
    expect([records.northernmost?.id, records.southernmost?.id, records.easternmost?.id, records.westernmost?.id]).toEqual([2, 4, 4, 2]);
    expect(travelRecords([makeItem(6)])).toEqual({ northernmost: null, southernmost: null, easternmost: null, westernmost: null });
  });
});

describe("place search", () => {
  const pins = [
    ...Array.from({ length: 10 }, (_, i) => pin(`Parish ${i}, Nowhere`, i, i, 20 - i)),
    pin("Paris, France", 48.9, 2.3, 5),
    pin("PARIS, FRANCE", 48.8, 2.4, 2),
    pin("Oslo, Norway", 59.9, 10.8, 50),
  ];

  it("lists at most eight places holding the text in any case, most items first", () => {
    const found = searchSuggestions(pins, " PAR ");
    expect(found).toHaveLength(8);
    expect(found.map((p) => p.count)).toEqual([20, 19, 18, 17, 16, 15, 14, 13]);
  });

  it("keeps one pin per label in any case, the last in count order", () => {
    expect(searchSuggestions(pins, "paris, f")).toEqual([pin("PARIS, FRANCE", 48.8, 2.4, 2)]);
    expect(searchSuggestions(pins, "   ")).toEqual([]);
  });

  // "Pinned place" was English in every language, and found only by its English words.
  it("finds a pinned place by the words the screen shows for it", () => {
    const pinned = [pin(kPinnedPlace, 60.2, 24.9, 3)];
    const shown = (label: string) => pinLabelText(label, t);
    switchLanguage("de");
    expect(shown(kPinnedPlace)).toBe("Markierter Ort");
    expect(searchSuggestions(pinned, "markiert", shown)).toEqual(pinned);
    expect(searchSuggestions(pinned, "pinned", shown)).toEqual([]);
    switchLanguage("en");
  });
});

describe("on this day", () => {
  const today = new Date(2025, 4, 3, 12);
  const items = [
    makeItem(1, { capturedAt: "2019-05-03T08:00:00", ...at(48.86, 2.35), ...paris }),
    makeItem(2, { capturedAt: "2024-05-04T08:00:00" }),
    makeItem(3, { capturedAt: "2020-05-03", placeCity: "Oslo", placeCountry: "Norway" }),
  ];

  it("finds the items of today's month and day in any year, and their pins", () => {
    const found = onThisDayItems(items, today);
    expect(found.map((i) => i.id)).toEqual([1, 3]);
    const oslo = pin("Oslo, Norway", 59.9, 10.8);
    expect(pinIdForItem(found[0], [])).toBe("Paris, France@@48.9@@2.4");
    expect(pinIdForItem(found[1], [oslo])).toBe(pinId(oslo));
    expect(pinIdForItem(found[1], [])).toBeNull();
    expect(onThisDayItems(items, new Date(2025, 0, 1))).toEqual([]);
  });
});

describe("the library filter of a place", () => {
  it.each([
    ["Paris, France", { placeCity: "Paris", placeCountry: "France" }],
    ["France", { placeCountry: "France" }],
    [" Paris ,  , Île-de-France , France ", { placeCity: "Paris", placeCountry: "France" }],
    [" , ", {}],
  ])("of %j", (label, filter) => {
    expect(placeFilter(label)).toEqual(filter);
  });
});
