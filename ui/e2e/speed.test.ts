// The library and time grids on catalogues of 100,000 and 1,000,000 rows (set
// SORVI_SPEED_ROWS for one size of your choice), measured in Chromium against the real
// core: every month reached by scrolling from the first to the last, in both sort
// orders, in a folder of the folders view and on the time screen, and jumps anywhere.
// The figures are printed for the reader, never asserted: how fast a shared machine
// runs is not a property of the code. What is asserted is that every month and the
// last items are reached with their thumbnails, and that the grids stay virtualised.

import { describe, expect, it } from "vitest";
import { findInScroll, gridTile, openApp, shot, showTab, type App } from "./harness/app";
import { addBusyDay, addGeneratedRows } from "./harness/catalogue";
import { heapMetrics, jumpTo, longTaskText, monthTitle, scrollThrough } from "./harness/grid-speed";
import { screensSuite } from "./harness/suite";

const kSizes = process.env.SORVI_SPEED_ROWS ? [Number(process.env.SORVI_SPEED_ROWS)] : [100_000, 1_000_000];
// A wedding: more photos on one day than a page, or the old list, held.
const kBusyDay = "2019-06-15";
const kBusyCount = 3000;
const kPersonal = { excludeCaptureKinds: ["screenshot", "document", "reference"] };

const suite = screensSuite();

for (const kRows of kSizes) flowsOn(kRows);

function flowsOn(kRows: number): void {
  // Up to this size every month's heading is checked on the way down; a larger library is
  // scrolled a few screens at a time, its headings checked for their order.
  const kEveryMonth = kRows <= 200_000;
  // The oldest generated photo, at the end of the library newest first.
  const kOldest = `gen_${String(kRows).padStart(6, "0")}.jpg`;
  let app: App;

  // Each test opens the large catalogue afresh: the suite ends a test's core with it.
  async function openLarge(): Promise<App> {
    app = await openApp(suite.browser, suite.cores, {
      library: suite.library.folder,
      prepare: (core) => {
        addGeneratedRows(core.dataDir, kRows);
        addBusyDay(core.dataDir, kBusyDay, kBusyCount);
      },
    });
    return app;
  }

  const report = (line: string) => console.log(`[speed] ${line}`);
  const rows = kRows.toLocaleString("en-US");

  type MonthCount = { month: string; count: number };

  // The months of a scope as the catalogue counts them, in the grid's order.
  async function monthsOf(scope: Record<string, unknown>, oldestFirst = false): Promise<MonthCount[]> {
    const months = await app.client.invoke<MonthCount[]>("get_media_months", { req: scope });
    const dated = months.filter((m) => m.month !== "0000-00").sort((a, b) => (a.month < b.month ? 1 : -1));
    if (oldestFirst) dated.reverse();
    return [...dated, ...months.filter((m) => m.month === "0000-00")];
  }

  const titles = (months: MonthCount[]) => months.map((m) => monthTitle(m.month));

  // The headings a scroll met, against the months of the list: all of them, in order, or
  // after a scroll a few screens at a time, some of them in order from the first (the
  // last month is checked by a jump to the end).
  function expectHeadings(seen: string[], months: MonthCount[], everyMonth = kEveryMonth): void {
    const all = titles(months);
    if (everyMonth) {
      expect(seen).toEqual(all);
      return;
    }
    expect(seen[0]).toBe(all[0]);
    const places = seen.map((title) => all.indexOf(title));
    expect(places.every((place, i) => place >= 0 && (i === 0 || place > places[i - 1]))).toBe(true);
  }

  // The file name of the last item a scope's grid shows, newest first.
  async function lastOf(scope: Record<string, unknown>, months: MonthCount[]): Promise<string> {
    const month = months.at(-1)!;
    const [item] = await app.client.invoke<{ fileName: string }[]>("get_media_month_page", {
      req: { month: month.month, offset: month.count - 1, limit: 1, sortBy: "captured_at", ascending: false, scope },
    });
    return item.fileName;
  }
  const total = (months: MonthCount[]) => months.reduce((sum, m) => sum + m.count, 0);

  // In the page: resolves with performance.now() once a grid thumbnail is decoded and two
  // frames have passed.
  async function firstTilePainted(): Promise<number> {
    await new Promise<void>((done) => {
      const check = () => {
        const img = document.querySelector<HTMLImageElement>("[data-media-id] img");
        if (img && img.complete && img.naturalWidth > 0) done();
        else requestAnimationFrame(check);
      };
      check();
    });
    await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
    return performance.now();
  }

  async function jumps(scroller: string, label: string): Promise<void> {
    const times: string[] = [];
    for (const fraction of [0.1, 0.35, 0.6, 0.85, 0.5]) {
      const jump = await jumpTo(app.page, scroller, fraction);
      expect(jump.decoded).toBe(true);
      times.push(`${Math.round(fraction * 100)}% ${jump.ms.toFixed(0)} ms`);
    }
    report(`${label}: thumbnails shown after a jump to ${times.join(", ")}`);
  }

  describe(`the library on ${rows} rows`, () => {
    it("paints at once, and scrolls every month newest first and oldest first", { timeout: 900_000 }, async () => {
      const { page, client } = await openLarge();
      expect(await client.invoke<number>("get_media_count")).toBe(kRows + kBusyCount + suite.library.count);
      const newest = await monthsOf({ filter: kPersonal });

      // A fresh page: from the start of its navigation to the library's first thumbnail
      // decoded and painted, the Library tab chosen as soon as the frame shows (while the
      // home screen's statistics are still being read).
      await page.reload();
      await page.getByRole("navigation").getByRole("button", { name: "Library" }).click();
      report(`first library page painted ${(await page.evaluate(firstTilePainted)).toFixed(0)} ms after the page's navigation started`);
      // A fresh page again, the home screen's statistics read: from a first click on
      // Library to its first thumbnail, nothing of the library loaded before.
      const homeRead = page.waitForResponse((response) => response.url().endsWith("/ipc/home_stats"), { timeout: 120_000 });
      await page.reload();
      await homeRead;
      const firstClickAt = await page.evaluate(() => {
        const nav = [...document.querySelectorAll("nav button")].find((b) => b.textContent === "Library") as HTMLButtonElement;
        nav.click();
        return performance.now();
      });
      report(`library's first visit painted ${((await page.evaluate(firstTilePainted)) - firstClickAt).toFixed(0)} ms after a click on its tab`);
      // From a click on Library (coming back from the home screen) to the first thumbnail.
      await showTab(page, "Home");
      await page.getByRole("region", { name: "Add context" }).waitFor();
      const clickedAt = await page.evaluate(() => {
        const nav = [...document.querySelectorAll("nav button")].find((b) => b.textContent === "Library") as HTMLButtonElement;
        nav.click();
        return performance.now();
      });
      report(`library painted ${((await page.evaluate(firstTilePainted)) - clickedAt).toFixed(0)} ms after a click on its tab`);
      // The count and the figures are the catalogue's, not those of what is loaded.
      await page.getByText(`${total(newest).toLocaleString("en-US")} items`, { exact: true }).waitFor();
      await shot(page, "speed-library-first-page");

      const before = await heapMetrics(page);
      const run = await scrollThrough(page, "library-scroll", kEveryMonth);
      const after = await heapMetrics(page);
      report(`newest first: ${newest.length} months scrolled top to bottom in ${run.frames} frames (${run.ms.toFixed(0)} ms): ${longTaskText(run.longTasks)}`);
      report(
        `JS heap ${before.heapMb.toFixed(1)} MB before scrolling, ${after.heapMb.toFixed(1)} MB after; ` +
          `DOM nodes ${before.nodes} before, ${after.nodes} after; at most ${run.maxTiles} tiles in the page`,
      );
      expectHeadings(run.headings, newest);
      expect(run.maxTiles).toBeLessThan(300);
      await jumps("library-scroll", "newest first");
      const end = await jumpTo(page, "library-scroll", 1);
      report(`newest first: the oldest month's thumbnails shown ${end.ms.toFixed(0)} ms after a jump to the end`);
      expect(end.decoded).toBe(true);
      await gridTile(page, kOldest).waitFor();
      await shot(page, "speed-library-bottom");

      // Oldest first: the oldest month leads, the newest ends the dated ones.
      const oldest = await monthsOf({ filter: kPersonal }, true);
      const choseAt = await page.evaluate(() => performance.now());
      await page.getByRole("combobox", { name: "Sort" }).selectOption({ label: "Oldest first" });
      await page.locator("[data-month-grid] h3").first().filter({ hasText: titles(oldest)[0] }).waitFor();
      report(`oldest first: its first thumbnails painted ${((await page.evaluate(firstTilePainted)) - choseAt).toFixed(0)} ms after the choice`);
      // A few screens at a time this way: every month was met newest first.
      const reversed = await scrollThrough(page, "library-scroll", false);
      report(`oldest first: ${oldest.length} months scrolled top to bottom in ${reversed.frames} frames: ${longTaskText(reversed.longTasks)}`);
      expectHeadings(reversed.headings, oldest, false);
      await jumps("library-scroll", "oldest first");
      expect((await jumpTo(page, "library-scroll", 1)).decoded).toBe(true);
      await shot(page, "speed-library-oldest-first-bottom");
    });

    it("opens a folder of the folders view and reaches its oldest month", { timeout: 600_000 }, async () => {
      const { page } = await openLarge();
      await showTab(page, "Library");
      await page.getByRole("button", { name: "Folders", exact: true }).click();
      const folder = await monthsOf({ filter: kPersonal, folder: "2019" });
      const startedAt = Date.now();
      await page.locator("button[aria-label] .grid-rows-2").first().waitFor();
      report(`folders view: ${await page.locator("button[aria-label] .grid-rows-2").count()} folder tiles shown ${Date.now() - startedAt} ms after the view was chosen`);
      // Only the rows of tiles near the view are drawn: the year is scrolled to.
      const tile = await findInScroll(page, page.getByRole("button", { name: "2019", exact: true }), "folder 2019");
      await tile.getByText(`${total(folder).toLocaleString("en-US")} items`).waitFor();
      await shot(page, "speed-library-folders");
      const openedAt = Date.now();
      await tile.click();
      await page.locator("[data-month-grid] h3", { hasText: titles(folder)[0] }).waitFor();
      await page.locator("[data-month-grid] [data-media-id] img").first().waitFor();
      report(`folder 2019: its first month shown ${Date.now() - openedAt} ms after the click`);
      const run = await scrollThrough(page, "library-scroll", kEveryMonth);
      report(`folder 2019 (${total(folder).toLocaleString("en-US")} items): ${folder.length} months scrolled top to bottom in ${run.frames} frames: ${longTaskText(run.longTasks)}`);
      expectHeadings(run.headings, folder);
      const end = await jumpTo(page, "library-scroll", 1);
      report(`folder 2019: its oldest month's thumbnails shown ${end.ms.toFixed(0)} ms after a jump to the end`);
      expect(end.decoded).toBe(true);
      await gridTile(page, await lastOf({ filter: kPersonal, folder: "2019" }, folder)).waitFor();
    });
  });

  describe(`the time screen on ${rows} rows`, () => {
    it("lists every photo of a busy month and of a whole year", { timeout: 600_000 }, async () => {
      const { page } = await openLarge();
      // The first bounds move the calendar to the library's last month; a choice made
      // before they came would be moved away.
      const boundsCame = page.waitForResponse((response) => response.url().endsWith("/ipc/get_library_calendar_bounds"), { timeout: 120_000 });
      await showTab(page, "Time");
      const calendar = page.getByRole("region", { name: "Calendar" });
      const heading = calendar.getByRole("button", { name: "Open month and year picker" });
      const bounds = (await (await boundsCame).json()) as { max: string };
      await heading.filter({ hasText: monthTitle(bounds.max.slice(0, 7)) }).waitFor();
      await heading.click();
      await calendar.getByLabel("Year", { exact: true }).selectOption("2019");
      await heading.click();
      const chosenAt = await page.evaluate(() => {
        const select = [...document.querySelectorAll("select")].find((s) => s.getAttribute("aria-label") === "Month")!;
        select.value = [...select.options].find((o) => o.textContent === "June")!.value;
        select.dispatchEvent(new Event("change", { bubbles: true }));
        return performance.now();
      });
      const period = page.getByTestId("time-period-scroll");
      await period.locator("h2", { hasText: "June 2019" }).waitFor();
      const monthAt = await page.evaluate(firstTilePainted);
      const june = { filter: { ...kPersonal, capturedAfter: "2019-06-01", capturedBefore: "2019-06-30" } };
      const juneCount = total(await monthsOf(june));
      expect(juneCount).toBeGreaterThan(kBusyCount);
      await period.getByText(`${juneCount.toLocaleString("en-US")} items`, { exact: true }).waitFor();
      report(`time screen: June 2019 (${juneCount.toLocaleString("en-US")} items) painted ${(monthAt - chosenAt).toFixed(0)} ms after its choice`);
      // The month's last photo, the oldest, is reached.
      const last = await lastOf(june, await monthsOf(june));
      const end = await jumpTo(page, "time-period-scroll", 1);
      expect(end.decoded).toBe(true);
      await period.locator("[data-media-id]").getByRole("button", { name: last, exact: true }).waitFor();
      report(`time screen: June 2019's last thumbnails shown ${end.ms.toFixed(0)} ms after a jump to its end`);
      await shot(page, "speed-time-busy-month");

      await calendar.getByRole("button", { name: "Year", exact: true }).click();
      await period.locator("h2", { hasText: /^2019$/ }).waitFor();
      const year = await monthsOf({ filter: { ...kPersonal, capturedAfter: "2019-01-01", capturedBefore: "2019-12-31" } });
      await period.getByText(`${total(year).toLocaleString("en-US")} items`, { exact: true }).waitFor();
      const run = await scrollThrough(page, "time-period-scroll", kEveryMonth);
      report(`time screen: the year 2019 (${total(year).toLocaleString("en-US")} items) scrolled top to bottom in ${run.frames} frames: ${longTaskText(run.longTasks)}`);
      expectHeadings(run.headings, year);
      await jumps("time-period-scroll", "time screen, 2019");
      expect((await jumpTo(page, "time-period-scroll", 1)).decoded).toBe(true);
      const yearScope = { filter: { ...kPersonal, capturedAfter: "2019-01-01", capturedBefore: "2019-12-31" } };
      await period.locator("[data-media-id]").getByRole("button", { name: await lastOf(yearScope, year), exact: true }).waitFor();
    });
  });
}
