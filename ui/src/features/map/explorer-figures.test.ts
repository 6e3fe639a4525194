import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { switchLanguage, t } from "@/lib/i18n/i18n";
import { kPinnedPlace, pinLabelText, type PlacePin } from "@/lib/place-pins";
import { countriesOf } from "@/lib/world-map";
import { makeItem } from "@/testing/data";
import type { MediaItem } from "@/types/records";
import {
  bucketDateText,
  capsuleItems,
  haversineKm,
  headerFigures,
  monthBuckets,
  placeFilter,
  rangeFilter,
  searchSuggestions,
} from "./explorer-figures";

const paris = { placeCity: "Paris", placeCountry: "France" };
const at = (lat: number, lon: number) => ({ gpsLat: lat, gpsLon: lon });
const pin = (label: string, lat: number, lon: number, count = 1): PlacePin => ({ label, lat, lon, count });

describe("the filter of a year range", () => {
  it.each([
    ["no range", null, {}],
    ["every year", [2019, 2024], {}],
    ["some years", [2020, 2021], { capturedAfter: "2020-01-01", capturedBefore: "2021-12-31" }],
  ] as const)("of %s", (_, range, filter) => {
    expect(rangeFilter(range, [2019, 2020, 2021, 2024])).toEqual(filter);
  });
});

describe("the selected place", () => {
  const label = "Paris, France";
  const items: MediaItem[] = [
    makeItem(1, { ...paris, ...at(48.91, 2.31), capturedAt: "2024-05-02T10:00:00", aestheticScore: 6 }),
    makeItem(2, { ...paris, ...at(48.88, 2.29), capturedAt: "2024-05-20T10:00:00", aestheticScore: 6 }),
    makeItem(3, { ...paris, capturedAt: "2023-11-01T09:00:00" }),
    makeItem(4, { ...paris, ...at(43.3, 5.37), capturedAt: "2024-05-03" }),
    makeItem(5, { ...paris, ...at(48.9, 2.3), capturedAt: "2024" }),
  ];

  // The place's items as the core lists them, newest first.
  const newestFirst = [items[1], items[0], items[4], items[2]];

  it("groups its dated items by month, newest month first", () => {
    const buckets = monthBuckets(newestFirst, label);
    expect(buckets.map((b) => [b.bucketId, b.items.map((i) => i.id), b.dateFrom, b.dateTo])).toEqual([
      ["place:Paris, France|month:2024-05", [1, 2], "2024-05-02", "2024-05-20"],
      ["place:Paris, France|month:2023-11", [3], "2023-11-01", "2023-11-01"],
    ]);
    // Equal scores: the newest wins; a missing score counts as 0.
    expect(buckets[0].heuristicCover.id).toBe(2);
    // A file that could not be read (no thumbnail) is no cover while another has one.
    const unread = newestFirst.map((i) => ({ ...i, thumbnailPath: i.id === 2 ? null : `/t/${i.id}.jpg` }));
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
    const here = newestFirst;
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
