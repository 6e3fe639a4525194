import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { pinId, type PlacePin } from "@/lib/place-pins";
import type { City } from "@/lib/map/cities";
import {
  centreOn,
  cityLabels,
  clampTransform,
  countryPaint,
  heatRadius,
  inBox,
  kClusterIdPrefix,
  kMaxPinShift,
  kNoInsets,
  kPinSpacing,
  pinFit,
  projectPins,
  rankLimit,
  shownPins,
  visibleBox,
  type LandAt,
  wheelFactor,
  zoomAbout,
  type Project,
} from "./flat-geometry";
import { geoContains } from "d3-geo";
import { countryByName, countryIndexOf } from "@/lib/world-map";
import { centreLongitude, fittedProjection, framedParts, shapeParts, worldProjection } from "./flat-projection";

const pin = (label: string, lat: number, lon: number, count = 1): PlacePin => ({ label, lat, lon, count });
// Projected units equal to degrees (x east, y south), for reading positions easily.
const plain: Project = ([lon, lat]) => [lon, -lat];

describe("the view transform", () => {
  it.each([
    ["keeps a transform inside its limits", { k: 2, x: -300, y: -200 }, { k: 2, x: -300, y: -200 }],
    ["limits k to 14", { k: 40, x: 0, y: 0 }, { k: 14, x: 0, y: 0 }],
    ["limits k to 0.06 and keeps the small map in view", { k: 0.01, x: -500, y: 2000 }, { k: 0.06, x: -80, y: 691 }],
    ["lets a zoomed-in map go 80 pixels past its edge", { k: 2, x: 500, y: -2000 }, { k: 2, x: 80, y: -730 }],
    ["keeps a zoomed-out map inside the view, with the slack", { k: 0.5, x: -500, y: 900 }, { k: 0.5, x: -80, y: 405 }],
  ])("clamping %s", (_, t, expected) => {
    expect(clampTransform(t, 1000, 650)).toEqual(expected);
  });

  it("zooms about a point that stays put, within the limits of k", () => {
    const t = zoomAbout({ k: 1, x: 0, y: 0 }, 2, 100, 50);
    expect(t).toEqual({ k: 2, x: -100, y: -50 });
    expect(zoomAbout({ k: 10, x: 0, y: 0 }, 4, 0, 0).k).toBe(14);
  });

  it.each([
    ["a wheel notch in lines", -3, 1, Math.exp(0.21)],
    ["pixels", 100, 0, Math.exp(-0.22)],
    ["pages, read as pixels", 1, 2, Math.exp(-0.0022)],
  ])("scales by %s", (_, deltaY, mode, factor) => {
    expect(wheelFactor(deltaY, mode)).toBeCloseTo(factor, 12);
  });

  it("frames pins with a 36-pixel margin, between k 0.72 and 14", () => {
    expect(pinFit([], 1000, 650)).toEqual({ k: 1, x: 0, y: 0 });
    const fit = pinFit([[100, 100], [300, 200]], 1000, 650);
    expect(fit.k).toBe(4.64);
    expect([fit.x, fit.y]).toEqual([expect.closeTo(-428, 9), expect.closeTo(-428, 9)]);
    // One pin: a box of at least 14 units, so the zoom stops at 14.
    expect(pinFit([[500, 300]], 1000, 650).k).toBe(14);
    expect(pinFit([[0, 0], [5000, 10]], 1000, 650).k).toBe(0.72);
    // Centred, as a crowd is framed when it opens: the same zoom, the box in the middle.
    const centred = pinFit([[100, 100], [300, 200]], 1000, 650, kNoInsets, true);
    expect(centred.k).toBe(4.64);
    const middle = [centred.x + centred.k * 200, centred.y + centred.k * 150];
    expect(middle).toEqual([expect.closeTo(500, 9), expect.closeTo(325, 9)]);
  });

  // The first world view drew northern pins under the explorer's search and buttons.
  it("frames pins and centres a point in the part of the view the controls leave free", () => {
    const insets = { top: 120, right: 48 };
    const points: [number, number][] = [[50, 20], [900, 40], [400, 600]];
    const fit = pinFit(points, 1000, 650, insets);
    for (const [x, y] of points) {
      const [sx, sy] = [fit.x + fit.k * x, fit.y + fit.k * y];
      expect(sx).toBeGreaterThanOrEqual(36 - 1e-9);
      expect(sx).toBeLessThanOrEqual(1000 - 48 - 36 + 1e-9);
      expect(sy).toBeGreaterThanOrEqual(120 + 36 - 1e-9);
      expect(sy).toBeLessThanOrEqual(650 - 36 + 1e-9);
    }
    const centred = centreOn([100, 50], 3, 1000, 650, insets);
    expect([centred.x + 3 * 100, centred.y + 3 * 50]).toEqual([476, 385]);
  });

  it("centres a point zoomed in to between 2.8 and 8", () => {
    expect(centreOn([100, 50], 1, 1000, 650)).toEqual({ k: 2.8, x: 500 - 280, y: 325 - 140 });
    expect(centreOn([100, 50], 5, 1000, 650).k).toBe(5);
    expect(centreOn([100, 50], 12, 1000, 650).k).toBe(8);
  });
});

describe("the part of the world in view", () => {
  const world = worldProjection(1000, 650);
  const invert = (p: [number, number]) => world.invert?.(p) ?? null;
  const meridian = world([0, 0])![0];

  it("is the whole world, so no box, when the world map is shown whole", () => {
    expect(visibleBox(invert, { lon: 0, x: meridian }, { k: 1, x: 0, y: 0 }, 1000, 650)).toBeNull();
    expect(visibleBox(invert, { lon: 0, x: meridian }, { k: 0.3, x: 300, y: 200 }, 1000, 650)).toBeNull();
  });

  it("is the zoomed-in area, widened by 1.1 degrees", () => {
    // The view centred on Paris at k 8.
    const paris = world([2.35, 48.86])!;
    const box = visibleBox(invert, { lon: 0, x: meridian }, centreOn(paris, 8, 1000, 650), 1000, 650)!;
    expect(inBox(box, 2.35, 48.86)).toBe(true);
    expect(inBox(box, 139.7, 35.7)).toBe(false);
    expect(box.east - box.west).toBeLessThan(90);
    // The box reaches 1.1 degrees past every view corner.
    const corners = [[0, 0], [1000, 0], [0, 650], [1000, 650]].map(([x, y]) => invert([(x - (500 - 8 * paris[0])) / 8, (y - (325 - 8 * paris[1])) / 8])!);
    for (const [lon, lat] of corners) {
      expect(lon - box.west).toBeGreaterThanOrEqual(1.1 - 1e-9);
      expect(box.east - lon).toBeGreaterThanOrEqual(1.1 - 1e-9);
      expect(Math.min(lat - box.south, box.north - lat)).toBeGreaterThanOrEqual(1.1 - 1e-9);
    }
  });

  it("includes the world's far east when the view reaches it", () => {
    // Zoomed in on East Asia, the view runs off the map's right edge.
    const tokyo = world([139.7, 35.7])!;
    const box = visibleBox(invert, { lon: 0, x: meridian }, centreOn(tokyo, 2.8, 1000, 650), 1000, 650)!;
    expect(box.east).toBeCloseTo(181.1, 6);
    expect(inBox(box, 179, 40)).toBe(true);
  });

  it("is missing when nothing inverts", () => {
    expect(visibleBox(() => null, { lon: 0, x: 500 }, { k: 1, x: 0, y: 0 }, 1000, 650)).toBeNull();
    expect(visibleBox(() => [NaN, 1], { lon: 0, x: 500 }, { k: 1, x: 0, y: 0 }, 1000, 650)).toBeNull();
  });
});

describe("the pins drawn", () => {
  const apart = (shown: { x: number; y: number }[], k: number) => {
    let nearest = Infinity;
    for (let i = 0; i < shown.length; i += 1) {
      for (let j = i + 1; j < shown.length; j += 1) nearest = Math.min(nearest, Math.hypot(shown[i].x - shown[j].x, shown[i].y - shown[j].y) * k);
    }
    return nearest;
  };

  // Fanned on a circle around a crowd's middle, Paris was drawn 18 pixels from Reykjavik
  // under its click area, and pins up to 61 pixels from their places.
  it.each([0.72, 1, 2, 3.25, 8])("keep pins apart on screen and each by its place at k %d", (k) => {
    // Six places a few pixels apart in a row, three on one spot, and one far off.
    const row = Array.from({ length: 6 }, (_, i) => pin(`row${i}`, 0, (i * 8) / k));
    const spot = [pin("spot-a", 400, 0), pin("spot-b", 400, 0), pin("spot-c", 400, 0)];
    const far = pin("far", -400, 400);
    const shown = shownPins(projectPins([...row, ...spot, far], plain), null, k);
    expect(apart(shown, k)).toBeGreaterThanOrEqual(kPinSpacing - 0.01);
    const shifts = new Map(shown.map((p) => [p.pin.label, p.shift]));
    // The row packs round its places: no pin farther off than the radius of the
    // tightest packing of six pins, and half a pin.
    expect(Math.max(...row.map((p) => shifts.get(p.label)!))).toBeLessThan((kPinSpacing * Math.sqrt(row.length)) / 2 + kPinSpacing / 2);
    // Three on one spot: about a triangle of 26-pixel sides round it.
    for (const label of ["spot-a", "spot-b", "spot-c"]) expect(Math.abs(shifts.get(label)! - kPinSpacing / Math.sqrt(3))).toBeLessThan(1.5);
    expect(shown.find((p) => p.pin.label === "far")).toMatchObject({ x: 400, y: 400, group: 1, shift: 0 });
    expect(shown.filter((p) => p.group === 6)).toHaveLength(6);
  });

  it("never draw a pin farther than 40 pixels from its place, even where pins must overlap", () => {
    const crowd = Array.from({ length: 30 }, (_, i) => pin(`p${i}`, 0, i * 0.1));
    const shown = shownPins(projectPins(crowd, plain), null, 1);
    expect(Math.max(...shown.map((p) => p.shift))).toBeLessThanOrEqual(kMaxPinShift + 1e-9);
    expect(apart(shown, 1)).toBeLessThan(kPinSpacing);
  });

  it("move two touching pins apart by what they lack, half each, and give the same layout again", () => {
    const pins = [pin("a", 0, 0), pin("b", 0, 10)];
    const shown = shownPins(projectPins(pins, plain), null, 1);
    expect(shown.map((p) => [p.x, p.y])).toEqual([
      [expect.closeTo(-8, 1), expect.closeTo(0, 2)],
      [expect.closeTo(18, 1), expect.closeTo(0, 2)],
    ]);
    expect(shownPins(projectPins(pins, plain), null, 1)).toEqual(shown);
  });

  it("list pins crowd by crowd, in the order of each crowd's first pin, colours in that order", () => {
    const pins = [pin("a", 0, 0), pin("far", 0, 300), pin("b", 0, 1)];
    const shown = shownPins(projectPins(pins, plain), null, 1);
    expect(shown.map((p) => [p.pin.label, p.group, p.colour])).toEqual([
      ["a", 2, "#f26f4f"],
      ["b", 2, "#47b39d"],
      ["far", 1, "#8b6fe8"],
    ]);
  });

  // At world zoom the fan-out of a crowd of European places drew pins in the Atlantic
  // west of Portugal and Ireland.
  it("show a crowd as one, at its place with the most items, where spreading it would leave land or its country", () => {
    // The sea west of x 0; country A up to x 100, country B beyond.
    const landAt: LandAt = (x) => (x < 0 ? null : x < 100 ? "A" : "B");
    const coast = [pin("Lisbon", 10, 2, 5), pin("Porto", 10, 4, 9), pin("Faro", 10, 6, 2)];
    const inland = [pin("in-1", 10, 50), pin("in-2", 10, 52)];
    const border = [pin("border-1", 10, 98), pin("border-2", 10, 99)];
    // Places at sea (a ship, a made-up point) may spread over the sea.
    const sea = [pin("sea-1", 10, -200), pin("sea-2", 10, -199)];
    const shown = shownPins(projectPins([...coast, ...inland, ...border, ...sea], plain), null, 1, landAt);
    expect(shown.map((p) => [p.id.startsWith(kClusterIdPrefix), p.pin.label, p.members.length, p.x, p.y])).toEqual([
      [true, "Porto", 3, 4, -10],
      [false, "in-1", 1, expect.any(Number), expect.any(Number)],
      [false, "in-2", 1, expect.any(Number), expect.any(Number)],
      [true, "border-1", 2, 98, -10],
      [false, "sea-1", 1, expect.any(Number), expect.any(Number)],
      [false, "sea-2", 1, expect.any(Number), expect.any(Number)],
    ]);
    expect(shown[0].members).toEqual(coast);
    expect(shown[0].id).toBe(`${kClusterIdPrefix}${pinId(coast[1])}`);
    // Spread on land in their own country, the inland pair stays two pins.
    expect(Math.hypot(shown[1].x - shown[2].x, shown[1].y - shown[2].y)).toBeGreaterThanOrEqual(kPinSpacing - 0.01);
    // Without a map to tell land from sea, crowds are spread as before.
    expect(shownPins(projectPins(coast, plain), null, 1).map((p) => p.members.length)).toEqual([1, 1, 1]);
  });

  it("keep the 600 pins with the most items of 700 in view", () => {
    const pins = Array.from({ length: 700 }, (_, i) => pin(`p${i}`, (i % 35) * 4 - 70, Math.floor(i / 35) * 15 - 150, (i * 37) % 700));
    const shown = shownPins(projectPins(pins, plain), null, 5);
    expect(shown).toHaveLength(600);
    expect(Math.min(...shown.map((p) => p.pin.count))).toBe(100);
    expect(new Set(shown.map((p) => p.id)).size).toBe(600);
  });

  it("leave out pins outside the box or that do not project", () => {
    const box = { west: -10, east: 10, south: -10, north: 10 };
    const pins = [pin("in", 0, 0), pin("out", 50, 50), pin("hidden", 1, 1)];
    const project: Project = ([lon, lat]) => (lon === 1 ? null : [lon, -lat]);
    expect(shownPins(projectPins(pins, project), box, 5).map((p) => p.id)).toEqual([pinId(pins[0])]);
  });
});

describe("city labels", () => {
  const city = (name: string, rank: number, lon: number, lat: number, iso = "FRA", extra: Record<string, unknown> = {}): City => ({
    lon,
    lat,
    rank,
    pop: 0,
    iso,
    props: { NAME: name, ...extra },
  });
  const nameOf = (props: Record<string, unknown>) => String(props.NAME_DE ?? props.NAME ?? "");
  const box = { west: -180, east: 180, south: -85, north: 85 };

  it.each([
    [0.5, 2],
    [2.19, 2],
    [2.2, 4],
    [3.39, 4],
    [3.4, 6],
    [3.99, 6],
    [4, 8],
    [14, 8],
  ])("at k %d go to rank %d", (k, limit) => {
    expect(rankLimit(k)).toBe(limit);
  });

  // The view at k 1, moved down 300 pixels so cities at latitude 0 are inside it.
  const view = { transform: { k: 1, x: 0, y: 300 }, width: 1000, height: 650, insets: kNoInsets };

  it("stop at the first city past the rank limit and skip other countries, names over a name or a pin, and blank names", () => {
    const cities = [
      city("Paris", 0, 300, 0, "FRA", { NAME_DE: "Paris" }),
      city("London", 0, 450, 0, "GBR"),
      city("Versailles", 1, 310, -8),
      city("", 1, 600, 0),
      city("Lyon", 2, 400, 0),
      city("Marseille", 3, 700, 0),
    ];
    const labels = cityLabels(cities, { box, focusCode: "FRA", view, project: plain, pins: [], nameOf });
    expect(labels.map((l) => l.text)).toEqual(["Paris", "Lyon"]);
    expect(cityLabels(cities, { box, focusCode: null, view, project: plain, pins: [], nameOf }).map((l) => l.text)).toEqual(["Paris", "London", "Lyon"]);
    // A pin under a name keeps the name away.
    expect(cityLabels(cities, { box, focusCode: "FRA", view, project: plain, pins: [{ x: 400, y: 5 }], nameOf }).map((l) => l.text)).toEqual(["Paris"]);
  });

  // Names at the view's edges were cut in half, and long ones ran over their neighbours.
  it("show each name whole, inside the part of the view the controls leave free", () => {
    const cities = [
      city("Kaliningrad", 0, 5, 0),
      city("Under the search field", 0, 500, 200),
      city("Under the zoom buttons", 0, 980, 0),
      city("Petropavlovsk-Kamchatsky", 0, 500, 0),
      city("Yelizovo", 0, 560, 0),
      city("Moscow", 0, 300, 0),
    ];
    const framed = { ...view, insets: { top: 120, right: 48 } };
    // By the left edge the name begins beside its city, instead of half outside the view.
    expect(cityLabels(cities, { box, focusCode: null, view: framed, project: plain, pins: [], nameOf }).map((l) => [l.text, l.anchor])).toEqual([
      ["Kaliningrad", "start"],
      ["Petropavlovsk-Kamchatsky", "middle"],
      ["Moscow", "middle"],
    ]);
  });

  it("are at most 44, and none without a box", () => {
    // Ten degrees apart, drawn 100 units apart: every name has room of its own.
    const cities = Array.from({ length: 100 }, (_, i) => city(`c${i}`, 0, (i % 10) * 10, Math.floor(i / 10) * 5));
    const project: Project = ([lon, lat]) => [50 + lon * 9, 620 - lat * 12];
    expect(cityLabels(cities, { box, focusCode: null, view: { ...view, transform: { k: 1, x: 0, y: 0 } }, project, pins: [], nameOf })).toHaveLength(44);
    expect(cityLabels(cities, { box: null, focusCode: null, view, project, pins: [], nameOf })).toEqual([]);
  });
});

describe("paint", () => {
  it.each([
    ["a highlighted country", true, 5, 10, { fill: "rgba(250,230,214,0.94)", stroke: "rgba(61,50,42,0.38)", strokeWidth: 1.2 }],
    ["the best covered country", false, 10, 10, { fill: "rgba(255,124,94,0.420)", stroke: "rgba(55,72,88,0.28)", strokeWidth: 0.65 }],
    ["a country with a quarter of the most", false, 2.5, 10, { fill: "rgba(255,124,94,0.150)", stroke: "rgba(55,72,88,0.28)", strokeWidth: 0.65 }],
    ["an uncovered country", false, 0, 10, { fill: "rgba(245,236,228,0.93)", stroke: "rgba(55,72,88,0.28)", strokeWidth: 0.65 }],
  ])("of %s", (_, highlighted, coverage, max, paint) => {
    expect(countryPaint(highlighted, coverage, max)).toEqual(paint);
  });

  it.each([
    [1, 1, 15],
    [4, 2, 10],
    [100, 1, 38],
  ])("heat circle of %d items at k %d has radius %d", (count, k, radius) => {
    expect(heatRadius(count, k)).toBe(radius);
  });
});

describe("a country's projection", () => {
  it("frames the country inside the padding", () => {
    const square = { type: "Polygon" as const, coordinates: [[[0, 0], [0, 10], [10, 10], [10, 0], [0, 0]]] };
    const projection = fittedProjection(square, 1000, 650);
    const [x0, y0] = projection([0, 10])!;
    const [x1, y1] = projection([10, 0])!;
    expect(Math.min(x0, y0)).toBeGreaterThanOrEqual(17.9);
    expect(Math.max(x1 - 982, y1 - 632)).toBeLessThanOrEqual(0.1);
  });
});

describe("a focused country's frame", () => {
  const index = countryIndexOf(JSON.parse(readFileSync(join(import.meta.dirname, "../../../../public/flat/countries-110m.json"), "utf8")));
  const france = countryByName(index, "France")!.shape;
  const paris = { lon: 2.35, lat: 48.86 };
  const cayenne = { lon: -52.33, lat: 4.93 };
  const width = (parts: number[] | null) => {
    const projection = fittedProjection(shapeParts(france, parts), 1000, 650);
    return projection([7.26, 43.7])![0] - projection([-4.49, 48.39])![0];
  };

  it("holds the mainland, the parts near it and the overseas parts the pins are in", () => {
    // The mainland and Corsica; French Guiana only with a pin there.
    const mainland = framedParts(france, [paris])!;
    expect(mainland).toHaveLength(2);
    expect(framedParts(france, [paris, cayenne])).toHaveLength(3);
    expect(framedParts(france, [])).toEqual(mainland);
    // Framing the mainland alone draws France several times as wide as framing it all.
    expect(width(mainland) / width(null)).toBeGreaterThan(3);
    expect(framedParts(countryByName(index, "Switzerland")!.shape, [paris])).toBeNull();
  });

  // Framed without Kaliningrad, Russia's western cities stood at the view's edge.
  it("holds Kaliningrad in Russia's frame, and leaves Alaska and Hawaii out of that of the United States", () => {
    const contains = (name: string, parts: number[] | null, at: [number, number]) =>
      geoContains(shapeParts(countryByName(index, name)!.shape, parts), at);
    const russia = framedParts(countryByName(index, "Russia")!.shape, [{ lon: 37.62, lat: 55.75 }]);
    expect(contains("Russia", russia, [20.5, 54.7])).toBe(true);
    const states = framedParts(countryByName(index, "United States of America")!.shape, [{ lon: -74, lat: 40.7 }]);
    expect([contains("United States of America", states, [-150, 64]), contains("United States of America", states, [-155.5, 19.6])]).toEqual([false, false]);
  });
});

// Russia crosses the antimeridian: drawn about longitude 0 its frame was the whole world, with no labels.
describe("a focused country across the antimeridian", () => {
  const index = countryIndexOf(JSON.parse(readFileSync(join(import.meta.dirname, "../../../../public/flat/countries-110m.json"), "utf8")));
  const shapeOf = (name: string) => countryByName(index, name)!.shape;

  it.each([
    ["Russia, from the Baltic to Chukotka", "Russia", 104.9],
    ["Fiji, on both sides of 180°", "Fiji", 178.7],
    ["France, on one side, about 0°", "France", 0],
  ])("centres %s", (_name, country, longitude) => {
    expect(centreLongitude(shapeOf(country))).toBeCloseTo(longitude, 0);
  });

  it("frames Russia whole from Kaliningrad to Chukotka, with its cities in view", () => {
    const russia = shapeOf("Russia");
    const lon = centreLongitude(russia);
    const projection = fittedProjection(russia, 1000, 650, lon);
    const x = (at: [number, number]) => projection(at)![0];
    const west = x([20.5, 54.7]);
    const moscow = x([37.6, 55.75]);
    const vladivostok = x([131.9, 43.1]);
    const chukotka = x([-175, 65.5]);
    expect(west).toBeGreaterThan(17);
    expect([west < moscow, moscow < vladivostok, vladivostok < chukotka]).toEqual([true, true, true]);
    expect(chukotka).toBeLessThan(983);
    const box = visibleBox((p) => projection.invert?.(p) ?? null, { lon, x: x([lon, 0]) }, { k: 1, x: 0, y: 0 }, 1000, 650)!;
    expect(box).not.toBeNull();
    expect([inBox(box, 37.6, 55.75), inBox(box, -175, 65.5), inBox(box, -0.1, 51.5)]).toEqual([true, true, false]);
  });
});
