// The map and the search over a whole library, against the real core in Chromium: a
// trip older than every other placed photo is on the flat map and the globe and opens
// with all its photos, and a search matching more than the old 200 hits shows its true
// count and scrolls to its last item. Run by the browser tests on a catalogue just past
// the caps these prove, and by the browser benches on a million rows.

import { execFileSync } from "node:child_process";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { findTile, gridTile, shot, showTab } from "../harness/app";
import { addFigureRows } from "../harness/catalogue";
import type { Figures } from "../harness/figures";
import { kSwiftShader, mapSuite } from "../harness/map-suite";

// More photos than a search used to return (200), all of them in the trip.
const kTrip = 260;

// A trip to Reykjavik in June 1990, before every generated photo, its files named
// iceland_001.jpg on.
function addOldTrip(dataDir: string): void {
  const sql = `
.timeout 10000
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${kTrip})
INSERT INTO media_items (file_path, file_name, file_size, media_type, width, height, captured_at, thumbnail_path,
                         capture_kind, modified_at, place_city, place_country, gps_lat, gps_lon)
SELECT printf('/generated/1990/iceland_%03d.jpg', i), printf('iceland_%03d.jpg', i), 100000 + i, 'photo', 320, 240,
       strftime('%Y-%m-%dT%H:%M:%S', '1990-06-01 09:00:00', printf('+%d minutes', i * 90)),
       (SELECT thumbnail_path FROM media_items WHERE thumbnail_path IS NOT NULL LIMIT 1), 'camera', '2025-01-01 00:00:00',
       'Reykjavik', 'Iceland', 64.1466 + i / 100000.0, -21.9426
FROM n;
COMMIT;
ANALYZE;
`;
  execFileSync("sqlite3", [join(dataDir, "sorvi.db")], { input: sql });
}

// Statements comparable to the map's places and the text search, for the reference.
const kPlacesSql = `SELECT place_country, place_city, count(*), min(captured_at), max(captured_at) FROM media_items
  WHERE (gps_lat IS NOT NULL AND gps_lon IS NOT NULL) OR trim(coalesce(place_country, '')) != '' OR trim(coalesce(place_city, '')) != ''
  GROUP BY place_country, place_city`;
const kSearchSql = `SELECT count(*) FROM media_items WHERE file_name LIKE '%iceland%' OR scene_tags LIKE '%iceland%'
  OR place_city LIKE '%iceland%' OR place_country LIKE '%iceland%'`;

// Milliseconds from the Map button's click until a pin with this id prefix is drawn.
async function firstPinAfterClick(page: Page, selector: string): Promise<number> {
  const started = Date.now();
  await showTab(page, "Map");
  await page.locator(selector).first().waitFor({ timeout: 120_000 });
  return Date.now() - started;
}

async function chooseIceland(page: Page): Promise<void> {
  await page.getByRole("combobox", { name: "Search a city or country…" }).fill("reykj");
  await page.getByRole("option", { name: /Reykjavik, Iceland/ }).click();
  await expect.poll(() => page.getByTestId("selected-place").textContent(), { timeout: 30_000 }).toBe("Reykjavik, Iceland");
}

// The capsule of the trip, opened, holds every photo of it.
async function expectWholeTrip(page: Page): Promise<void> {
  const capsule = page.getByRole("dialog", { name: "Moments from Reykjavik, Iceland" });
  await capsule.waitFor({ timeout: 30_000 });
  await capsule.getByLabel("Place in the list").filter({ hasText: `1/${kTrip}` }).waitFor({ timeout: 30_000 });
}

// `rows` generated rows (a third of them placed) and the trip below them.
export function wholeLibraryFlows(rows: number, figures: Figures): void {
  const suite = mapSuite();
  const size = rows.toLocaleString("en-US");

  async function openLarge(flags: string[], mode: "flat" | "globe") {
    return suite.open(flags, {
      settings: { placesMapMode: mode },
      prepare: (core) => {
        addFigureRows(core.dataDir, rows);
        addOldTrip(core.dataDir);
      },
    });
  }

  describe(`the whole library of ${size} rows`, () => {
    it("shows the oldest trip's pin on the flat map and opens it", { timeout: 900_000 }, async () => {
      const { page, core } = await openLarge([], "flat");
      const ms = await firstPinAfterClick(page, '[data-testid="flat-map"] [data-pin-id]');
      figures.line(`map of ${size} rows (flat): first pin ${ms} ms after the tab was chosen`);
      figures.reference(core.dataDir, `every place of ${size} rows counted`, kPlacesSql);
      const iceland = page.getByTestId("flat-map").locator('[data-pin-id^="Reykjavik, Iceland@@"]');
      await iceland.waitFor({ timeout: 60_000 });
      await chooseIceland(page);
      await page.waitForTimeout(1500); // the camera's flight to the pin
      await iceland.click();
      await expectWholeTrip(page);
      await shot(page, "whole-library-flat-trip");
    });

    it("shows the oldest trip's pin on the globe and opens it", { timeout: 900_000 }, async () => {
      const { page } = await openLarge(kSwiftShader, "globe");
      const ms = await firstPinAfterClick(page, '[data-testid="globe-map"][data-state="loaded"]:not([data-pins="0"])');
      figures.line(`map of ${size} rows (globe): pins set ${ms} ms after the tab was chosen`);
      await chooseIceland(page);
      await page.getByRole("button", { name: "Relive" }).click();
      await expectWholeTrip(page);
      await shot(page, "whole-library-globe-trip");
    });

    it("counts a search's every match and scrolls to its last", { timeout: 900_000 }, async () => {
      const { page, core } = await openLarge([], "flat");
      await showTab(page, "Library");
      await page.getByRole("searchbox", { name: "Search photos, people, places, moments…" }).fill("iceland");
      const started = Date.now();
      await page.keyboard.press("Enter");
      await gridTile(page, `iceland_${kTrip}.jpg`).waitFor({ timeout: 60_000 });
      figures.line(`search of ${size} rows: first page ${Date.now() - started} ms after Enter`);
      figures.reference(core.dataDir, `the matches of "iceland" in ${size} rows counted`, kSearchSql);
      await page.getByText(`${kTrip} items`, { exact: true }).first().waitFor();
      await expect((await findTile(page, "iceland_001.jpg")).isVisible()).resolves.toBe(true);
      await shot(page, "whole-library-search-end");
    });
  });
}
