// The time and people screens on crowded catalogues, in Chromium against the real core:
// the time screen jumps to months across twenty years, each shown with its thumbnails;
// the people wall of 2,000 people keeps only the rows near the view in the page, reaches
// its last card and keeps the view where it is when one is chosen. Run by the browser
// tests on a time screen small enough to build at once, and by the browser benches on
// 100,000 rows, printing the figures.

import { describe, expect, it } from "vitest";
import { openApp, shot, showTab } from "../harness/app";
import { addGeneratedRows } from "../harness/catalogue";
import type { Figures } from "../harness/figures";
import { longTaskLine, watchLongTasks } from "../harness/long-tasks";
import { runSql } from "../harness/people";
import { screensSuite, type ScreensSuite } from "../harness/suite";

// Twenty years back from the end of 2024, in minutes.
const kTwentyYears = 10_500_000;

// Statements comparable to a month's first page on the time screen, for the reference.
const kMonthPageSql = `SELECT * FROM media_items WHERE captured_at >= '2011-07-01' AND captured_at < '2011-08-01'
  ORDER BY captured_at DESC, id LIMIT 200`;
const kWallSql = `SELECT p.id, p.display_name, count(f.id) FROM people p LEFT JOIN face_instances f ON f.person_id = p.id
  GROUP BY p.id ORDER BY count(f.id) DESC`;

// The time screen's jumps on `timeRows` rows over twenty years, and the people wall.
export function crowdedScreenFlows(timeRows: number, figures: Figures): void {
  const suite = screensSuite();
  timeJumps(suite, timeRows, figures);
  peopleWall(suite, figures);
}

function timeJumps(suite: ScreensSuite, rows: number, figures: Figures): void {
  const report = figures.line;
  describe(`the time screen on ${rows.toLocaleString("en-US")} rows over 20 years`, () => {
    it("jumps to months across the years", { timeout: 300_000 }, async () => {
      // One row every so many minutes back from the end of 2024 covers twenty years.
      const app = await openApp(suite.browser, suite.cores, {
        library: suite.library.folder,
        prepare: (core) => {
          addGeneratedRows(core.dataDir, rows, Math.round(kTwentyYears / rows));
          // The files the scan dated by today's date would move the calendar's end.
          runSql(core.dataDir, "UPDATE media_items SET captured_at = '2024-08-02T10:00:00+00:00' WHERE file_path NOT LIKE '/generated/%';");
        },
      });
      const { page } = app;
      await showTab(page, "Time");
      const calendar = page.getByRole("region", { name: "Calendar" });
      const heading = calendar.getByRole("button", { name: "Open month and year picker" });
      await heading.filter({ hasText: "2024" }).waitFor({ timeout: 120_000 });
      await watchLongTasks(page);

      const targets = [
        ["2005", "March"],
        ["2011", "July"],
        ["2016", "November"],
        ["2021", "February"],
        ["2024", "September"],
      ];
      const times: string[] = [];
      for (const [year, month] of targets) {
        await heading.click();
        await calendar.getByLabel("Year", { exact: true }).selectOption(year);
        await heading.click();
        const title = `${month} ${year}`;
        // From the month's choice to its first thumbnail decoded and two frames painted.
        const ms = await page.evaluate(async ({ month: name, title: wanted }) => {
          const select = [...document.querySelectorAll("select")].find((s) => s.getAttribute("aria-label") === "Month")!;
          const option = [...select.options].find((o) => o.textContent === name)!;
          const start = performance.now();
          select.value = option.value;
          select.dispatchEvent(new Event("change", { bubbles: true }));
          await new Promise<void>((done) => {
            const check = () => {
              const panel = document.querySelector('[data-testid="time-period-scroll"]');
              // The panel's title and the grid's first month heading both name the month.
              const titled = panel?.querySelector("h2")?.textContent === wanted && panel?.querySelector("h3")?.textContent === wanted;
              const img = panel?.querySelector<HTMLImageElement>("[data-media-id] img");
              if (titled && img && img.complete && img.naturalWidth > 0) done();
              else requestAnimationFrame(check);
            };
            check();
          });
          await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
          return performance.now() - start;
        }, { month, title });
        times.push(`${title} ${ms.toFixed(0)} ms`);
      }
      report(`time screen, ${rows.toLocaleString("en-US")} rows over 20 years: month painted after its choice: ${times.join(", ")}`);
      figures.reference(app.core.dataDir, `the first page of July 2011, ${rows.toLocaleString("en-US")} rows`, kMonthPageSql);
      report(`time screen jumps: ${await longTaskLine(page)}`);
      await shot(page, "speed-time-jump");

      await watchLongTasks(page);
      await page.getByRole("button", { name: "Timeline", exact: true }).click();
      await page.locator("[data-month]").first().waitFor();
      await page.getByTestId("time-mode-scroll").evaluate(async (el) => {
        while (el.scrollTop + el.clientHeight < el.scrollHeight - 1) {
          el.scrollBy(0, el.clientHeight);
          await new Promise((done) => requestAnimationFrame(done));
        }
      });
      report(`time screen timeline of ${await page.locator("[data-month]").count()} months scrolled top to bottom: ${await longTaskLine(page)}`);
    });
  });
}

// 2,000 people with 20 faces each, and 10,000 faces nobody has named, on the library's
// photos; every embedding is empty, so each unnamed face makes a group of its own.
const kCrowdSql = `
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)
INSERT INTO people (id, display_name) SELECT i, printf('Person %04d', i) FROM n;
CREATE TEMP TABLE items AS SELECT row_number() OVER (ORDER BY id) - 1 AS k, id FROM media_items;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 49999)
INSERT INTO face_instances (media_item_id, bbox_json, embedding, person_id)
SELECT (SELECT id FROM items WHERE k = i % (SELECT count(*) FROM items)), '[10,10,40,40]', zeroblob(16),
       CASE WHEN i < 40000 THEN 1 + i % 2000 ELSE NULL END
FROM n;
UPDATE media_items SET face_count = (SELECT count(*) FROM face_instances f WHERE f.media_item_id = media_items.id);
COMMIT;
`;

function peopleWall(suite: ScreensSuite, figures: Figures): void {
  const report = figures.line;
  describe("the people screen with 2,000 people and 50,000 faces", () => {
    it("scrolls the wall", { timeout: 300_000 }, async () => {
      const app = await openApp(suite.browser, suite.cores, {
        library: suite.library.folder,
        prepare: (core) => runSql(core.dataDir, kCrowdSql),
      });
      const { page } = app;
      const started = Date.now();
      await showTab(page, "People");
      await page.getByTestId("people-wall").locator("[data-card]").first().waitFor({ timeout: 120_000 });
      report(`people screen: wall shown ${Date.now() - started} ms after the tab was chosen`);
      await watchLongTasks(page);
      const cards = await page.getByRole("region", { name: "People", exact: true }).evaluate(async (el) => {
        while (el.scrollTop + el.clientHeight < el.scrollHeight - 1) {
          el.scrollBy(0, el.clientHeight * 0.75);
          await new Promise((done) => requestAnimationFrame(done));
        }
        return el.querySelector("[data-testid=people-wall]")?.getAttribute("data-total");
      });
      report(`people screen: ${cards} cards scrolled top to bottom: ${await longTaskLine(page)}`);
      figures.reference(app.core.dataDir, "every person with their faces counted", kWallSql);
      // Only the rows near the view are in the page, and the last one is reached.
      await page.getByTestId("people-wall").getByText("Family trips").waitFor();
      const inPage = await page.getByTestId("people-wall").locator("[data-card]").count();
      report(`people screen: ${inPage} cards in the page at the bottom of the wall`);
      // Choosing a card down there keeps the view where it is.
      const region = page.getByRole("region", { name: "People", exact: true });
      const scrolledTo = await region.evaluate((el) => el.scrollTop);
      const last = page.getByTestId("people-wall").locator("[data-card] > button[aria-pressed]").last();
      await last.click();
      await expect.poll(() => last.getAttribute("aria-pressed"), { timeout: 20_000 }).toBe("true");
      expect(Math.abs((await region.evaluate((el) => el.scrollTop)) - scrolledTo)).toBeLessThan(2);
      await shot(page, "speed-people");
    });
  });
}
