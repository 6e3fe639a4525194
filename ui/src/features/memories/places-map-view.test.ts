import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { kPinnedPlace, type PlacePin } from "@/lib/place-pins";
import { countriesOf } from "@/lib/world-map";
import { clusterPins, frameMap, mapTitle, mapViewOf, sharedCountry } from "./places-map-view";

const pin = (label: string, lat: number, lon: number, count = 1): PlacePin => ({ label, lat, lon, count });
const outlines = countriesOf(JSON.parse(readFileSync(join(import.meta.dirname, "../../../public/flat/countries-110m.json"), "utf8")));

describe("the places map's view", () => {
  it.each([
    ["no pins", [], "world"],
    ["one city", [pin("Oslo, Norway", 59.91, 10.75), pin("Oslo, Norway", 59.95, 10.8)], "city"],
    ["a region of one country", [pin("Oslo, Norway", 59.9, 10.7), pin("Drammen, Norway", 59.7, 10.2)], "regional"],
    ["a whole country", [pin("Oslo, Norway", 59.9, 10.7), pin("Tromsø, Norway", 69.6, 18.9)], "country"],
    ["countries far apart", [pin("Oslo, Norway", 59.9, 10.7), pin("Sydney, Australia", -33.9, 151.2)], "world"],
    ["neighbouring countries", [pin("Oslo, Norway", 59.9, 10.7), pin("Helsinki, Finland", 60.2, 24.9)], "multi"],
  ])("%s", (_name, pins, view) => {
    expect(mapViewOf(pins, sharedCountry(pins, outlines))).toBe(view);
  });

  it("titles the map by the country, worldwide or by the number of countries", () => {
    const names = { plain: "Map", country: (n: string) => `Map of ${n}`, worldwide: "World", multi: (c: number) => `${c} places` };
    const nordic = [pin("Oslo, Norway", 59.9, 10.7), pin("Helsinki, Finland", 60.2, 24.9), pin("Turku, Finland", 60.4, 22.3)];
    expect(mapTitle(nordic, { view: "multi", highlighted: null }, names, outlines)).toBe("2 places");
    expect(mapTitle(nordic.slice(1), { view: "country", highlighted: null }, names, outlines)).toBe("Map of Finland");
    expect(mapTitle([], { view: "world", highlighted: null }, names, outlines)).toBe("Map");
  });

  // GPS positions without place names all carry one label: the map took it for a
  // country they share and showed France alone for photos from four continents.
  it.each([
    ["four continents", [pin(kPinnedPlace, 48.86, 2.35, 3), pin(kPinnedPlace, 35.66, 139.7), pin(kPinnedPlace, 40.76, -73.99), pin(kPinnedPlace, -33.92, 18.42)], "world", "World"],
    ["one country", [pin(kPinnedPlace, 48.86, 2.35), pin(kPinnedPlace, 43.71, 7.26)], "country", "Map of France"],
    ["two neighbours", [pin(kPinnedPlace, 48.86, 2.35), pin(kPinnedPlace, 52.37, 4.9)], "multi", "2 places"],
    ["the open sea", [pin(kPinnedPlace, 40, -140), pin(kPinnedPlace, 30, -150)], "multi", "Map"],
  ])("frames and titles GPS pins without place names over %s", (_name, pins, view, title) => {
    const names = { plain: "Map", country: (n: string) => `Map of ${n}`, worldwide: "World", multi: (c: number) => `${c} places` };
    const framing = frameMap(pins, outlines, 300, 200);
    expect(framing.view).toBe(view);
    expect(mapTitle(pins, framing, names, outlines)).toBe(title);
  });
});

describe("pin clusters", () => {
  it("joins pins within 14 pixels of a cluster's first pin and colours clusters in turn", () => {
    const at: Record<string, [number, number]> = { a: [0, 0], b: [9, 9], c: [20, 0], d: [100, 100] };
    const byIndex = ["a", "b", "c", "d"].map((label, i) => pin(label, 0, i));
    const found = clusterPins(byIndex, ([lon]) => at[["a", "b", "c", "d"][lon]]);
    expect(found.map((c) => [c.pins.map((p) => p.label).join(""), c.colour])).toEqual([
      ["ab", "#f26f4f"],
      ["c", "#47b39d"],
      ["d", "#8b6fe8"],
    ]);
  });
});
