// The map tab with many geotagged items, on the flat map and on the globe (drawn by
// SwiftShader), in headless Chromium against the real core: how long the first pins
// take and how smoothly each pans. A bench only (bench/browser): what it shows is
// asserted by map.test.ts on a small library.

import type { Page } from "playwright-core";
import { describe, it } from "vitest";
import { shot, showTab } from "../harness/app";
import type { Figures } from "../harness/figures";
import { addScatteredRows } from "../harness/geo-library";
import { longTaskLine, watchLongTasks } from "../harness/long-tasks";
import { kSwiftShader, mapSuite, type MapApp, type MapSuite } from "../harness/map-suite";

// A statement comparable to the map's places, for the reference.
const kPlacesSql = `SELECT place_country, place_city, count(*) FROM media_items
  WHERE gps_lat IS NOT NULL AND gps_lon IS NOT NULL GROUP BY place_country, place_city`;

async function openLargeMap(suite: MapSuite, items: number, flags: string[], mode: "flat" | "globe"): Promise<MapApp> {
  const app = await suite.open(flags, { settings: { placesMapMode: mode }, prepare: (core) => addScatteredRows(core.dataDir, items) });
  await watchLongTasks(app.page);
  return app;
}

// Frames the page paints while the mouse drags across the map in 60 steps.
async function panFrames(page: Page, area: { x: number; y: number; width: number; height: number }): Promise<string> {
  await page.evaluate(() => {
    const w = window as unknown as { __frames: number[]; __counting: boolean };
    w.__frames = [];
    w.__counting = true;
    const count = (now: number) => {
      if (!w.__counting) return;
      w.__frames.push(now);
      requestAnimationFrame(count);
    };
    requestAnimationFrame(count);
  });
  const y = area.y + area.height * 0.6;
  await page.mouse.move(area.x + area.width * 0.7, y);
  await page.mouse.down();
  await page.mouse.move(area.x + area.width * 0.3, y - 60, { steps: 60 });
  await page.mouse.up();
  const frames = await page.evaluate(() => {
    const w = window as unknown as { __frames: number[]; __counting: boolean };
    w.__counting = false;
    return w.__frames;
  });
  const seconds = (frames[frames.length - 1] - frames[0]) / 1000;
  const gaps = frames.slice(1).map((t, i) => t - frames[i]);
  return `${((frames.length - 1) / seconds).toFixed(1)} frames per second over ${seconds.toFixed(2)} s, longest frame ${Math.max(...gaps).toFixed(0)} ms`;
}

export function mapFrameFlows(items: number, figures: Figures): void {
  const suite = mapSuite();
  const report = figures.line;
  describe(`the map with ${items.toLocaleString("en-US")} geotagged items`, () => {
    it("draws and pans the flat map", { timeout: 300_000 }, async () => {
      const { page, core } = await openLargeMap(suite, items, [], "flat");
      const started = Date.now();
      await showTab(page, "Map");
      await page.getByTestId("flat-map").locator("[data-pin-id]").first().waitFor({ timeout: 120_000 });
      report(`flat map: first pins drawn ${Date.now() - started} ms after the tab was chosen`);
      figures.reference(core.dataDir, `the places of ${items.toLocaleString("en-US")} geotagged items counted`, kPlacesSql);
      await page.waitForTimeout(2500);
      report(`flat map drawn: ${await longTaskLine(page, 200)}`);
      await page.getByRole("button", { name: "Reset view" }).click();
      await page.waitForTimeout(1500);
      await watchLongTasks(page);
      const box = (await page.getByTestId("flat-map").boundingBox())!;
      report(`flat map panned: ${await panFrames(page, box)}; ${await longTaskLine(page, 200)}`);
      await shot(page, "speed-map-flat");
    });

    it("draws and pans the globe", { timeout: 300_000 }, async () => {
      const { page } = await openLargeMap(suite, items, kSwiftShader, "globe");
      const started = Date.now();
      await showTab(page, "Map");
      const globe = page.getByTestId("globe-map");
      await globe.and(page.locator("[data-state=loaded]")).waitFor({ timeout: 120_000 });
      const loaded = Date.now() - started;
      await globe.and(page.locator(":not([data-pins='0'])")).waitFor({ timeout: 120_000 });
      report(`globe: style loaded ${loaded} ms and ${await globe.getAttribute("data-pins")} pins set ${Date.now() - started} ms after the tab was chosen`);
      await page.waitForTimeout(3000);
      report(`globe drawn: ${await longTaskLine(page, 200)}`);
      await watchLongTasks(page);
      const box = (await globe.boundingBox())!;
      report(`globe panned: ${await panFrames(page, box)}; ${await longTaskLine(page, 200)}`);
      await shot(page, "speed-map-globe");
    });
  });
}
