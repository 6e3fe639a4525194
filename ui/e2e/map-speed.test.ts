// The map tab with 20,000 geotagged items, on the flat map and on the globe (drawn by
// SwiftShader), measured in headless Chromium against the real core. The figures are
// printed for the reader, never asserted: how fast a shared machine runs is not a
// property of the code.

import type { Page } from "playwright-core";
import { describe, it } from "vitest";
import { shot, showTab } from "./harness/app";
import { addScatteredRows } from "./harness/geo-library";
import { longTaskLine, watchLongTasks } from "./harness/long-tasks";
import { kSwiftShader, mapSuite } from "./harness/map-suite";

const kItems = 20_000;
const report = (line: string) => console.log(`[speed] ${line}`);
const suite = mapSuite();

async function openLargeMap(flags: string[], mode: "flat" | "globe"): Promise<Page> {
  const app = await suite.open(flags, { settings: { placesMapMode: mode }, prepare: (core) => addScatteredRows(core.dataDir, kItems) });
  await watchLongTasks(app.page);
  return app.page;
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

describe(`the map with ${kItems.toLocaleString("en-US")} geotagged items`, () => {
  it("draws and pans the flat map", { timeout: 300_000 }, async () => {
    const page = await openLargeMap([], "flat");
    const started = Date.now();
    await showTab(page, "Map");
    await page.getByTestId("flat-map").locator("[data-pin-id]").first().waitFor({ timeout: 120_000 });
    report(`flat map: first pins drawn ${Date.now() - started} ms after the tab was chosen`);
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
    const page = await openLargeMap(kSwiftShader, "globe");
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
