// The home, memories and people screens on generated catalogues, in Chromium against
// the real core: each screen shows its figures after its tab is chosen, and they are the
// catalogue's. Run by the browser tests at a size just past what the screens read at
// most, and by the browser benches on 100,000 and 1,000,000 rows, printing how long
// each screen took beside the sqlite3 shell's count.

import { execFileSync } from "node:child_process";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { openApp, shot, showTab } from "../harness/app";
import { addFigureRows } from "../harness/catalogue";
import type { Figures } from "../harness/figures";
import { longTaskLine, watchLongTasks } from "../harness/long-tasks";
import { screensSuite } from "../harness/suite";

const kLabelsSql =
  "SELECT count(DISTINCT json_extract(j.value, '$.label')) FROM media_items, json_each(CASE WHEN json_valid(scene_tags) THEN scene_tags END) AS j WHERE j.type = 'object'";

function sqlNumber(dataDir: string, sql: string): number {
  return Number(execFileSync("sqlite3", [join(dataDir, "sorvi.db"), sql]).toString().trim());
}

// Milliseconds from a click on the screen's navigation button until every counter
// named holds a figure (no dash) and, when asked, a card's picture is decoded; two
// frames painted after.
async function timeToFigures(page: Page, tab: string, counters: string[], picture: string | null): Promise<number> {
  return page.evaluate(
    async ({ tab, counters, picture }) => {
      const button = [...document.querySelectorAll("nav button")].find((b) => b.textContent?.trim() === tab) as HTMLButtonElement;
      const start = performance.now();
      button.click();
      const value = (label: string) =>
        [...document.querySelectorAll("span.uppercase")].find((s) => s.textContent === label)?.nextElementSibling?.textContent ?? "—";
      await new Promise<void>((done) => {
        const check = () => {
          const figures = counters.every((label) => !["—", ""].includes(value(label)));
          const img = picture ? document.querySelector<HTMLImageElement>(picture) : null;
          if (figures && (!picture || (img && img.complete && img.naturalWidth > 0))) done();
          else requestAnimationFrame(check);
        };
        check();
      });
      await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
      return performance.now() - start;
    },
    { tab, counters, picture },
  );
}

const counterValue = (page: Page, label: string) =>
  page.evaluate((name) => [...document.querySelectorAll("span.uppercase")].find((s) => s.textContent === name)?.nextElementSibling?.textContent ?? "", label);

export function screenFigureFlows(sizes: number[], figures: Figures): void {
  const suite = screensSuite();
  const report = figures.line;
  describe.each(sizes)("the figures of %i rows", (rows) => {
    it("paint on the home, memories and people screens and agree with the catalogue", { timeout: 600_000 }, async () => {
      const app = await openApp(suite.browser, suite.cores, {
        library: suite.library.folder,
        prepare: (core) => addFigureRows(core.dataDir, rows),
      });
      const { page, core } = app;
      const total = sqlNumber(core.dataDir, "SELECT count(*) FROM media_items");
      const withFaces = sqlNumber(core.dataDir, "SELECT count(*) FROM media_items WHERE face_count > 0 AND capture_kind NOT IN ('screenshot','document','reference')");
      const labels = sqlNumber(core.dataDir, kLabelsSql);
      const size = rows.toLocaleString("en-US");
    for (const [what, sql] of [
      ["every item counted", "SELECT count(*) FROM media_items"],
      ["the scene labels counted", kLabelsSql],
    ]) figures.reference(core.dataDir, `${what}, ${size} rows`, sql);
      await showTab(page, "Activity");
      await watchLongTasks(page);

      const home = await timeToFigures(page, "Home", ["Photos & videos found", "Moments found"], null);
      expect(await counterValue(page, "Photos & videos found")).toBe(total.toLocaleString("en-US"));
      expect(await counterValue(page, "Moments found")).toBe(labels.toLocaleString("en-US"));
      report(`home screen, ${size} rows: figures shown ${home.toFixed(0)} ms after the tab was chosen`);
      await showTab(page, "Activity");

      const memories = await timeToFigures(page, "Memories", ["Moments found", "Places found", "Trips"], "[data-bucket-id] img");
      expect(await counterValue(page, "Moments found")).toBe(labels.toLocaleString("en-US"));
      // The newest month's first bucket counts every item of its month and label.
      const first = await page.locator("[data-bucket-id]").first().getAttribute("data-bucket-id");
      const [month, label] = first!.replace("timeline:", "").split("|");
      const inBucket = `substr(captured_at, 1, 7) = '${month}' AND ${label === "_general" ? "json_extract(scene_tags, '$[0].label') IS NULL" : `json_extract(scene_tags, '$[0].label') = '${label}'`}`;
      const photos = sqlNumber(core.dataDir, `SELECT count(*) FROM media_items WHERE media_type != 'video' AND ${inBucket}`);
      const videos = sqlNumber(core.dataDir, `SELECT count(*) FROM media_items WHERE media_type = 'video' AND ${inBucket}`);
      const card = await page.locator("[data-bucket-id]").first().getByRole("button").first().textContent();
      expect(card?.endsWith(`${photos.toLocaleString("en-US")} · ${videos.toLocaleString("en-US")}`)).toBe(true);
      report(`memories screen, ${size} rows: counters and the first card's picture shown ${memories.toFixed(0)} ms after the tab was chosen`);
      await shot(page, `speed-memories-${rows}`);
      await showTab(page, "Activity");

      const people = await timeToFigures(page, "People", ["Photos with faces"], null);
      expect(await counterValue(page, "Photos with faces")).toBe(withFaces.toLocaleString("en-US"));
      report(`people screen, ${size} rows: counters shown ${people.toFixed(0)} ms after the tab was chosen`);
      report(`home, memories and people screens, ${size} rows: ${await longTaskLine(page)}`);
    });
  });
}
