// The library on a catalogue of 100,000 rows, measured in Chromium against the real
// core. The figures are printed for the reader, never asserted: how fast a shared
// machine runs is not a property of the code. What is asserted is that the grid
// stays virtualised (only the rows near the visible part are in the page).

import { beforeAll, describe, expect, it } from "vitest";
import { openApp, shot, type App } from "./harness/app";
import { addGeneratedRows } from "./harness/catalogue";
import { screensSuite } from "./harness/suite";

const kRows = 100_000;
const kListLimit = 1200;

const suite = screensSuite();
let app: App;

beforeAll(async () => {
  app = await openApp(suite.browser, suite.cores, {
    library: suite.library.folder,
    prepare: (core) => addGeneratedRows(core.dataDir, kRows),
  });
}, 180_000);

const report = (line: string) => console.log(`[speed] ${line}`);

// In the page: resolves with performance.now() (milliseconds since the page's
// navigation started) once a grid thumbnail is decoded and two frames have passed.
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

async function heapMetrics(): Promise<{ heapMb: number; nodes: number }> {
  const cdp = await app.page.context().newCDPSession(app.page);
  await cdp.send("HeapProfiler.collectGarbage");
  await cdp.send("Performance.enable");
  const { metrics } = await cdp.send("Performance.getMetrics");
  await cdp.detach();
  const value = (name: string) => metrics.find((m) => m.name === name)?.value ?? NaN;
  return { heapMb: value("JSHeapUsedSize") / 1024 ** 2, nodes: value("Nodes") };
}

describe(`the library on ${kRows.toLocaleString("en-US")} rows`, () => {
  it("paints its first page, scrolls to the end and keeps only visible rows in the page", async () => {
    const { page, client } = app;
    expect(await client.invoke<number>("get_media_count")).toBe(kRows + suite.library.count);

    // A fresh page: from the start of its navigation to the library's first thumbnail
    // decoded and painted, the Library tab chosen as soon as the frame shows.
    await page.reload();
    await page.getByRole("navigation").getByRole("button", { name: "Library" }).click();
    const loadMs = await page.evaluate(firstTilePainted);
    report(`first library page painted ${loadMs.toFixed(0)} ms after the page's navigation started`);

    // From a click on Library (the list already loaded for the home screen) to the
    // first thumbnail painted.
    await page.getByRole("navigation").getByRole("button", { name: "Home" }).click();
    await page.getByRole("region", { name: "Add context" }).waitFor();
    const clickedAt = await page.evaluate(() => {
      const nav = [...document.querySelectorAll("nav button")].find((b) => b.textContent === "Library") as HTMLButtonElement;
      nav.click();
      return performance.now();
    });
    const paintMs = (await page.evaluate(firstTilePainted)) - clickedAt;
    report(`library painted ${paintMs.toFixed(0)} ms after a click on its tab`);
    await page.getByText(`${(kRows + suite.library.count).toLocaleString("en-US")} items`).waitFor();
    await shot(page, "speed-library-first-page");

    const before = await heapMetrics();
    const scroll = await page.evaluate(async () => {
      const longTasks: number[] = [];
      const observed = PerformanceObserver.supportedEntryTypes.includes("longtask");
      const observer = new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) longTasks.push(entry.duration);
      });
      observer.observe({ type: "longtask" });
      const scroller = document.querySelector<HTMLElement>('[data-testid="library-scroll"]')!;
      let maxTiles = 0;
      let frames = 0;
      const start = performance.now();
      while (scroller.scrollTop + scroller.clientHeight < scroller.scrollHeight - 1) {
        scroller.scrollBy(0, scroller.clientHeight * 0.75);
        await new Promise((done) => requestAnimationFrame(done));
        maxTiles = Math.max(maxTiles, document.querySelectorAll("[data-media-id]").length);
        frames += 1;
      }
      await new Promise((done) => setTimeout(done, 300));
      observer.disconnect();
      return {
        frames,
        observed,
        ms: performance.now() - start,
        longTasks,
        maxTiles,
        lastTile: document.querySelector("[data-media-id]:last-of-type")?.getAttribute("data-media-id") ?? null,
      };
    });
    const after = await heapMetrics();
    const longest = scroll.longTasks.length ? Math.max(...scroll.longTasks) : 0;
    report(
      `scrolled ${kListLimit} items top to bottom in ${scroll.frames} frames (${scroll.ms.toFixed(0)} ms): ` +
        (scroll.observed
          ? `${scroll.longTasks.length} main-thread tasks over 50 ms, longest ${longest.toFixed(0)} ms, ` +
            `${scroll.longTasks.filter((d) => d > 100).length} over 100 ms`
          : "this browser does not report long tasks"),
    );
    report(
      `JS heap ${before.heapMb.toFixed(1)} MB before scrolling, ${after.heapMb.toFixed(1)} MB after; ` +
        `DOM nodes ${before.nodes} before, ${after.nodes} after; at most ${scroll.maxTiles} tiles in the page`,
    );
    await shot(page, "speed-library-bottom");
    // Virtualised: a few screens of tiles, never the whole list of 1200.
    expect(scroll.maxTiles).toBeGreaterThan(0);
    expect(scroll.maxTiles).toBeLessThan(kListLimit / 4);
    expect(scroll.lastTile).not.toBeNull();
  });
});
