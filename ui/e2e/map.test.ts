// The map tab in Chromium against the real core, on a generated geotagged library:
// the flat map (countries, city names, regions, pins, the capsule), the globe drawn by
// SwiftShader, and the fall-back to the flat map where WebGL is off. Every request the
// page makes, its workers' included, must stay on the core's loopback origin.

import { rm } from "node:fs/promises";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { argsOf, shot, type AppOptions } from "./harness/app";
import { addGeotaggedRows, makeGeoLibrary, namePlaces, type GeoPhoto } from "./harness/geo-library";
import { kNoWebGl, kSwiftShader, mapSuite, offOrigin, showMap, type MapApp } from "./harness/map-suite";
import { runSql } from "./harness/people";

const suite = mapSuite();

async function openMap(flags: string[], options: AppOptions = {}): Promise<MapApp> {
  const app = await suite.open(flags, options);
  await showMap(app);
  return app;
}

const flatMap = (page: Page) => page.getByTestId("flat-map");
// The places the drawn marks stand for: a pin one, a crowd's mark its number of places.
const placesDrawn = (page: Page) =>
  flatMap(page)
    .locator("[data-pin-id]")
    .evaluateAll((gs) => gs.reduce((sum, g) => sum + Number(g.getAttribute("data-places") ?? "1"), 0));
const committedK = async (page: Page) => Number(await flatMap(page).getAttribute("data-k"));

// Waits until the flat map has stopped moving: its committed zoom and the transform it
// draws unchanged a quarter of a second apart (an animation commits only at its end).
async function settled(page: Page): Promise<number> {
  const state = () => flatMap(page).evaluate((svg) => `${svg.getAttribute("data-k")}|${svg.querySelector("g")?.getAttribute("transform")}`);
  let last = "";
  for (let i = 0; i < 40; i += 1) {
    await page.waitForTimeout(250);
    const now = await state();
    if (now === last) return committedK(page);
    last = now;
  }
  throw new Error("the flat map kept moving");
}


describe("the flat map", () => {
  it("opens where WebGL is drawn in software, with France's fills, French city names and regions when zoomed in", async () => {
    const app = await openMap([]);
    const { page } = app;
    const map = flatMap(page);
    // Every pin names France: France is the focus, framed and highlighted.
    await expect.poll(() => map.getAttribute("data-focus"), { timeout: 30_000 }).toBe("FRA");
    // The distance runs through the pins most items first, equal counts in the core's
    // order of their places.
    await expect.poll(() => page.getByTestId("map-figures").textContent()).toBe("1 country · 3 places · 690 km");
    expect(await map.locator('path[data-country="France"]').getAttribute("fill")).toBe("rgba(250,230,214,0.94)");
    expect(await map.locator('path[data-country="Germany"]').getAttribute("fill")).toBe("rgba(245,236,228,0.93)");
    expect(await map.locator('path[data-country="Germany"]').getAttribute("stroke")).toBe("rgba(55,72,88,0.28)");
    await settled(page);

    // Only French cities are named.
    const labels = map.locator("[data-layer=labels] text");
    await expect.poll(() => labels.count()).toBeGreaterThan(0);
    expect(new Set(await labels.evaluateAll((texts) => texts.map((t) => t.getAttribute("data-iso"))))).toEqual(new Set(["FRA"]));

    // Regions appear from k 2.35 on.
    const zoomOut = page.getByRole("button", { name: "Zoom out" });
    while ((await committedK(page)) >= 2.35) await zoomOut.click();
    expect(await map.locator("[data-layer=regions]").count()).toBe(0);
    // The wheel zooms about the pointer: in over Paris.
    const paris = (await map.locator('[data-pin-id^="Paris, France@@"]').boundingBox())!;
    await page.mouse.move(paris.x + paris.width / 2, paris.y + paris.height / 2);
    while ((await committedK(page)) < 2.35) {
      await page.mouse.wheel(0, -120);
      await page.waitForTimeout(200);
    }
    await expect.poll(() => map.locator("[data-layer=regions] path").count(), { timeout: 20_000 }).toBeGreaterThan(5);
    await shot(page, "map-flat-france");

    expect(app.requests.some((url) => url.endsWith("/flat/admin1.geojson"))).toBe(true);
    expect(offOrigin(app)).toEqual([]);
  });

  it("opens a pin's place in the memory capsule, narrows by year and opens the place in the library", async () => {
    const app = await openMap([], { settings: { placesMapMode: "flat" } });
    const { page } = app;
    const paris = flatMap(page).locator('[data-pin-id^="Paris, France@@"]');
    await paris.waitFor({ timeout: 30_000 });
    await settled(page);
    await paris.click();
    const capsule = page.getByRole("dialog", { name: "Moments from Paris, France" });
    await capsule.waitFor();
    await capsule.getByLabel("Place in the list").filter({ hasText: "1/2" }).waitFor();
    await page.keyboard.press("Escape");
    await capsule.waitFor({ state: "detached" });

    // The side column: Paris by month, newest first.
    const side = page.getByRole("complementary", { name: "Selected place" });
    await expect.poll(() => page.getByTestId("selected-place").textContent()).toBe("Paris, France");
    expect(await side.locator("[data-bucket-id]").evaluateAll((cards) => cards.map((c) => c.getAttribute("data-bucket-id")))).toEqual([
      "place:Paris, France|month:2024-05",
      "place:Paris, France|month:2022-07",
    ]);
    await side.locator('[data-bucket-id="place:Paris, France|month:2022-07"]').click();
    await page.getByRole("dialog", { name: "Moments from Paris, France" }).getByLabel("Place in the list").filter({ hasText: "1/1" }).waitFor();
    await page.keyboard.press("Escape");

    // 2024 alone keeps Paris (one photo) and Nice.
    await page.getByRole("slider", { name: "From year" }).fill("2024");
    await expect.poll(() => flatMap(page).locator("[data-pin-id]").count()).toBe(2);
    await expect.poll(() => page.getByTestId("map-figures").textContent()).toMatch(/^1 country · 2 places · /);

    // Search names a place whatever the case.
    await page.getByRole("combobox", { name: "Search a city or country…" }).fill("NIC");
    await page.getByRole("option", { name: /Nice, France/ }).click();
    await expect.poll(() => page.getByTestId("selected-place").textContent()).toBe("Nice, France");

    // The tour steps through the pins, the first one first.
    await page.getByRole("button", { name: "Auto tour" }).click();
    await expect.poll(() => page.getByTestId("selected-place").textContent(), { timeout: 5000 }).toBe("Paris, France");
    await page.getByRole("button", { name: "Stop tour" }).click();
    await page.getByRole("combobox", { name: "Search a city or country…" }).fill("nice");
    await page.getByRole("option", { name: /Nice, France/ }).click();

    // In the smallest window the side column kept its full width and left the map a strip.
    await page.setViewportSize({ width: 960, height: 640 });
    await expect.poll(async () => (await flatMap(page).boundingBox())!.width).toBeGreaterThan((await side.boundingBox())!.width);
    await shot(page, "map-flat-smallest-window");
    await page.setViewportSize({ width: 1440, height: 900 });

    // The library lays its grid out from the months of the filtered list.
    await page.getByRole("button", { name: "Open in library" }).click();
    await expect
      .poll(() => (argsOf(app, "get_media_months").at(-1)?.req as { filter: Record<string, unknown> } | undefined)?.filter)
      .toMatchObject({ placeCity: "Nice", placeCountry: "France" });
  });

  it("draws the 600 pins with the most items of 700, spread in groups, and colours countries by coverage", { timeout: 120_000 }, async () => {
    const app = await openMap([], {
      settings: { placesMapMode: "flat" },
      prepare: (core) => addGeotaggedRows(core.dataDir, { clusters: 70, perCluster: 10, doubled: 100 }),
    });
    const { page } = app;
    const pins = flatMap(page).locator("[data-pin-id]");
    await pins.first().waitFor({ timeout: 60_000 });
    await settled(page);
    await page.getByRole("button", { name: "Reset view" }).click();
    await settled(page);
    // Every one of the 600 places is drawn, by a pin of its own or within the numbered
    // mark of a crowd that could not spread out in its country.
    await expect.poll(() => placesDrawn(page)).toBe(600);
    const drawn = await pins.evaluateAll((gs) =>
      gs.filter((g) => !g.hasAttribute("data-places")).map((g) => ({ count: Number(g.getAttribute("data-count")), group: Number(g.getAttribute("data-group")) })),
    );
    // Pins of the doubled positions (and Paris with its two photos) spread in groups.
    expect(drawn.filter((p) => p.count === 2).length).toBeGreaterThan(50);
    expect(drawn.filter((p) => p.group >= 10).length).toBeGreaterThan(200);
    await shot(page, "map-flat-700");

    await page.getByRole("button", { name: "Heat", exact: true }).click();
    await expect.poll(() => flatMap(page).locator("[data-layer=heat] circle").count()).toBe(await pins.count());
    await page.getByRole("button", { name: "Coverage" }).click();
    await expect.poll(() => flatMap(page).locator('path[fill^="rgba(255,124,94,"]').count()).toBeGreaterThan(3);
    await shot(page, "map-flat-coverage");
    expect(offOrigin(app)).toEqual([]);
  });
});

// A photo known only by its place name, whose coordinates the core has cached.
const kNamedOnlySql = `
INSERT INTO place_geocode_cache (place_key, lat, lon) VALUES ('oslo, norway', 59.9139, 10.7522);
INSERT INTO media_items (file_path, file_name, file_size, media_type, captured_at, place_city, place_country, capture_kind, modified_at)
VALUES ('/generated/oslo.jpg', 'oslo.jpg', 1000, 'photo', '2023-06-01T12:00:00', 'Oslo', 'Norway', 'camera', '2025-01-01 00:00:00');
`;

describe("places known by name only", () => {
  it("get a pin where the core resolves their name", async () => {
    const app = await openMap([], {
      settings: { placesMapMode: "flat", placeNamesOnlineLookup: false },
      prepare: (core) => runSql(core.dataDir, kNamedOnlySql),
    });
    await flatMap(app.page).locator('[data-pin-id="Oslo, Norway@@59.9@@10.8"]').waitFor({ timeout: 30_000 });
    expect(argsOf(app, "resolve_place_coordinates")).toEqual([{ labels: ["Oslo, Norway"] }]);
    await expect.poll(() => app.page.getByTestId("map-figures").textContent()).toMatch(/^2 countries · 4 places · /);
  });
});

// A traveller's library: fourteen places in fourteen countries, Paris photographed across
// the city, Europe crowded at the world's scale with Reykjavik nearby, Iceland and
// Finland far north, and a Helsinki photo known by its name only, which the core
// places with the Helsinki photo's position.
const at = (name: string, lat: number, lon: number, city: string, country: string): GeoPhoto => ({ name, taken: "2023:07:14 10:00:00", lat, lon, city, country });
const kWorld: GeoPhoto[] = [
  at("paris-eiffel.jpg", 48.8584, 2.2945, "Paris", "France"),
  at("paris-louvre.jpg", 48.8606, 2.3376, "Paris", "France"),
  at("paris-bastille.jpg", 48.8532, 2.3692, "Paris", "France"),
  at("paris-vincennes.jpg", 48.8283, 2.433, "Paris", "France"),
  at("reykjavik-1.jpg", 64.1466, -21.9426, "Reykjavik", "Iceland"),
  at("reykjavik-2.jpg", 64.1417, -21.9266, "Reykjavik", "Iceland"),
  at("london-1.jpg", 51.5007, -0.1246, "London", "United Kingdom"),
  at("london-2.jpg", 51.5081, -0.0759, "London", "United Kingdom"),
  at("amsterdam.jpg", 52.3731, 4.8926, "Amsterdam", "Netherlands"),
  at("brussels.jpg", 50.8467, 4.3525, "Brussels", "Belgium"),
  at("berlin-1.jpg", 52.5163, 13.3777, "Berlin", "Germany"),
  at("berlin-2.jpg", 52.5208, 13.4094, "Berlin", "Germany"),
  at("rome.jpg", 41.8902, 12.4922, "Rome", "Italy"),
  at("barcelona.jpg", 41.4036, 2.1744, "Barcelona", "Spain"),
  at("helsinki.jpg", 60.17, 24.94, "Helsinki", "Finland"),
  at("moscow.jpg", 55.75, 37.62, "Moscow", "Russia"),
  at("ny-empire.jpg", 40.7484, -73.9857, "New York", "United States"),
  at("ny-liberty.jpg", 40.6892, -74.0445, "New York", "United States"),
  at("ny-park.jpg", 40.7829, -73.9654, "New York", "United States"),
  at("sydney.jpg", -33.87, 151.21, "Sydney", "Australia"),
  at("tokyo.jpg", 35.6586, 139.7454, "Tokyo", "Japan"),
  at("cape-town.jpg", -33.9249, 18.4241, "Cape Town", "South Africa"),
];
const kHelsinkiByNameSql = `
INSERT INTO media_items (file_path, file_name, file_size, media_type, captured_at, place_city, place_country, capture_kind, modified_at)
VALUES ('/generated/helsinki-2.jpg', 'helsinki-2.jpg', 1000, 'photo', '2023-06-01T12:00:00', 'Helsinki', 'Finland', 'camera', '2025-01-01 00:00:00');
`;

type Box = { x: number; y: number; width: number; height: number };

// The lowest edge of the controls laid over the top of the map.
async function controlsBottom(page: Page): Promise<number> {
  const controls = [
    page.getByRole("combobox", { name: "Search a city or country…" }),
    page.getByRole("button", { name: "Auto tour" }),
    page.getByRole("slider", { name: "To year" }),
  ];
  const boxes = await Promise.all(controls.map(async (control) => (await control.boundingBox())!));
  return Math.max(...boxes.map((box) => box.y + box.height));
}

// For each drawn pin, the points of its disc that open another pin, as the browser
// finds what is under each point.
async function pointsOpeningOthers(page: Page): Promise<Record<string, number>> {
  return flatMap(page)
    .locator("[data-pin-id]")
    .evaluateAll((pins) => {
      const wrong: Record<string, number> = {};
      for (const pin of pins) {
        const id = pin.getAttribute("data-pin-id")!;
        const disc = pin.querySelector("circle")!.getBoundingClientRect();
        const r = disc.width / 2;
        for (let dx = -r + 1; dx < r; dx += 2) {
          for (let dy = -r + 1; dy < r; dy += 2) {
            if (dx * dx + dy * dy > (r - 1) * (r - 1)) continue;
            const hit = document.elementFromPoint(disc.x + r + dx, disc.y + r + dy)?.closest("[data-pin-id]")?.getAttribute("data-pin-id");
            if (hit !== id) wrong[id] = (wrong[id] ?? 0) + 1;
          }
        }
      }
      return wrong;
    });
}

const overlap = (a: Box, b: Box) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;

describe("a world of places on the flat map", () => {
  let library = "";
  beforeAll(async () => {
    library = await makeGeoLibrary(kWorld);
  });
  afterAll(async () => {
    if (library) await rm(library, { recursive: true, force: true });
  });

  // Paris fanned 18 pixels from Reykjavik, whose invisible click area covered it: most
  // of Paris's pin opened Reykjavik. Paris photographed across the city made three
  // pins; pins were drawn up to 61 pixels from their places.
  it("draws one pin per place by its place, opens the pin clicked, and frames Russia with its names apart", { timeout: 120_000 }, async () => {
    const app = await openMap([], {
      library,
      settings: { placesMapMode: "flat" },
      prepare: (core) => {
        namePlaces(core.dataDir, kWorld);
        runSql(core.dataDir, kHelsinkiByNameSql);
      },
    });
    const { page } = app;
    const map = flatMap(page);
    const pins = map.locator("[data-pin-id]");
    await expect.poll(() => placesDrawn(page), { timeout: 30_000 }).toBe(14);
    await settled(page);
    await expect.poll(() => page.getByTestId("map-figures").textContent()).toMatch(/^14 countries · 14 places · /);

    // Reykjavik and Helsinki, the northernmost, are not under the search field and buttons.
    const top = await controlsBottom(page);
    const mapBox = (await map.boundingBox())!;
    const zoomColumn = (await page.getByRole("button", { name: "Zoom in" }).boundingBox())!;
    const pinBoxes = await Promise.all((await pins.all()).map(async (pin) => (await pin.locator("circle").first().boundingBox()) as Box));
    for (const box of pinBoxes) {
      expect(box.y).toBeGreaterThanOrEqual(top);
      expect(box.x + box.width).toBeLessThanOrEqual(zoomColumn.x);
      expect(box.x).toBeGreaterThanOrEqual(mapBox.x);
    }
    await shot(page, "map-flat-world");

    // At world zoom the fan-out of the European crowd drew pins in the Atlantic west of
    // Portugal and Ireland: a crowd that cannot spread out in its own countries is one
    // numbered mark, at its place with the most photos, Paris.
    const crowd = map.locator('[data-pin-id^="cluster:Paris, France@@"]');
    expect(Number(await crowd.getAttribute("data-places"))).toBeGreaterThan(2);
    const worldK = await committedK(page);
    await crowd.click();
    await expect.poll(() => committedK(page)).toBeGreaterThan(worldK * 2);
    await settled(page);
    await map.locator('[data-pin-id^="Paris, France@@"]').waitFor();

    // One pin per place where they spread: each named once; the Helsinki photo known by
    // name joins the Helsinki pin; Paris holds its four photos.
    const labels = await pins.evaluateAll((gs) => gs.filter((g) => !g.hasAttribute("data-places")).map((g) => g.getAttribute("data-pin-id")!.split("@@")[0]));
    expect(new Set(labels).size).toBe(labels.length);
    expect(await map.locator('[data-pin-id^="Paris, France@@"]').getAttribute("data-count")).toBe("4");

    // Each pin by its place, and every point of each drawn pin opens that pin.
    const shifts = await pins.evaluateAll((gs) => gs.map((g) => Number(g.getAttribute("data-shift"))));
    expect(Math.max(...shifts)).toBeLessThanOrEqual(40);
    expect(await pointsOpeningOthers(page)).toEqual({});
    await shot(page, "map-flat-europe");

    // A click on the top of Paris's pin, where its neighbours crowd it, opens Paris.
    const paris = (await map.locator('[data-pin-id^="Paris, France@@"] path').boundingBox())!;
    await page.mouse.click(paris.x + paris.width / 2, paris.y + 3);
    const capsule = page.getByRole("dialog", { name: "Moments from Paris, France" });
    await capsule.waitFor();
    await page.keyboard.press("Escape");
    await capsule.waitFor({ state: "detached" });

    // Russia crosses the 180th meridian: clicking it, east of Moscow, frames it whole
    // from Kaliningrad to Chukotka, with its own city names, none over another.
    await page.getByRole("button", { name: "Reset view" }).click();
    await expect.poll(() => committedK(page)).toBeCloseTo(worldK, 2);
    await settled(page);
    const moscow = (await map.locator('[data-pin-id^="Moscow, Russia@@"] circle').first().boundingBox())!;
    await page.mouse.click(moscow.x + moscow.width / 2 + 60, moscow.y + moscow.height / 2);
    await expect.poll(() => map.getAttribute("data-focus")).toBe("RUS");
    await settled(page);
    const names = map.locator("[data-layer=labels] text");
    await expect.poll(() => names.count()).toBeGreaterThan(10);
    expect(new Set(await names.evaluateAll((texts) => texts.map((t) => t.getAttribute("data-iso"))))).toEqual(new Set(["RUS"]));
    const nameBoxes = await names.evaluateAll((texts) => texts.map((t) => t.getBoundingClientRect().toJSON() as { x: number; y: number; width: number; height: number }));
    for (const [i, box] of nameBoxes.entries()) {
      expect(box.x).toBeGreaterThanOrEqual(mapBox.x);
      expect(box.x + box.width).toBeLessThanOrEqual(zoomColumn.x);
      expect(box.y).toBeGreaterThanOrEqual(top);
      for (const other of nameBoxes.slice(i + 1)) expect(overlap(box, other)).toBe(false);
    }
    const russia = (await map.locator('path[data-country="Russia"]').boundingBox())!;
    expect(russia.x).toBeGreaterThanOrEqual(mapBox.x);
    expect(russia.x + russia.width).toBeLessThanOrEqual(zoomColumn.x);
    expect(await names.filter({ hasText: "Vladivostok" }).count()).toBe(1);

    // Back to world sits below the controls, where it can be clicked.
    const back = page.getByRole("button", { name: "Back to world" });
    expect((await back.boundingBox())!.y).toBeGreaterThanOrEqual(top);
    await shot(page, "map-flat-russia");
    await back.click();
    await expect.poll(() => map.getAttribute("data-focus")).toBe("");
    expect(offOrigin(app)).toEqual([]);
  });
});

describe("the globe", () => {
  it("renders the imagery, cities and pins with SwiftShader, from the page's own origin", { timeout: 120_000 }, async () => {
    const app = await openMap(kSwiftShader, { settings: { placesMapMode: "globe" } });
    const { page } = app;
    const globe = page.getByTestId("globe-map");
    await globe.and(page.locator("[data-state=loaded]")).waitFor({ timeout: 60_000 });
    await expect.poll(() => globe.getAttribute("data-pins")).toBe("3");
    await page.getByRole("button", { name: "Spin" }).waitFor();
    // Imagery and labels, not an empty box, once the camera has reached the selected
    // pin and the tiles have come in.
    await expect.poll(async () => (await globe.screenshot()).length, { timeout: 60_000 }).toBeGreaterThan(100_000);
    await shot(page, "map-globe");

    expect(app.requests.some((url) => url.includes("/globe/imagery/"))).toBe(true);
    expect(app.requests.some((url) => url.includes("/globe/cities-tiles/"))).toBe(true);
    expect(app.requests.some((url) => url.includes("/globe/glyphs/"))).toBe(true);
    expect(offOrigin(app)).toEqual([]);
    expect(await page.getByText("Globe unavailable on this device — switched to flat map").count()).toBe(0);
  });

  it("falls back to the flat map where WebGL is off, says so for five seconds and keeps the flat map", { timeout: 120_000 }, async () => {
    const app = await openMap(kNoWebGl, { settings: { placesMapMode: "globe" } });
    const { page, client } = app;
    const notice = page.getByText("Globe unavailable on this device — switched to flat map");
    await notice.waitFor({ timeout: 30_000 });
    await flatMap(page).waitFor();
    expect(await page.getByRole("button", { name: "Flat", exact: true }).getAttribute("aria-pressed")).toBe("true");
    await expect.poll(async () => (await client.invoke<{ placesMapMode: string }>("get_settings")).placesMapMode).toBe("flat");
    await shot(page, "map-globe-fallback");
    await notice.waitFor({ state: "detached", timeout: 10_000 });
    expect(offOrigin(app)).toEqual([]);
  });
});
