// Measuring a month grid in the page: scrolling it from its first month to its last,
// jumping to a place in it, and the page's heap, for the figures the speed suites print.
// The grids are found by the test id of their scrolling ancestor.

import type { Page } from "playwright-core";

export interface ScrollRun {
  frames: number;
  ms: number;
  // Every month heading drawn on the way, in the order met.
  headings: string[];
  // The most tiles (loaded or waiting) in the page at once.
  maxTiles: number;
  // Main-thread tasks over 50 ms, when the browser reports them.
  longTasks: number[] | null;
}

// Scrolls from the top to the bottom, noting what the grid draws on the way: with
// `everyMonth`, by the height the grid draws at once (the view and the rows it draws
// beyond its edges), so that every heading is drawn at some step; else a few screens at
// a time, in at most some 1,500 steps. Each step waits until the grid has drawn the rows
// of its new place.
export async function scrollThrough(page: Page, testId: string, everyMonth: boolean): Promise<ScrollRun> {
  return page.evaluate(async ({ id, every }) => {
    const frame = () => new Promise((done) => requestAnimationFrame(() => done(null)));
    const scroller = document.querySelector<HTMLElement>(`[data-testid="${id}"]`)!;
    const grid = scroller.querySelector("[data-month-grid]")!;
    const drawn = () => {
      const rows = grid.children;
      if (rows.length === 0) return false;
      const view = scroller.getBoundingClientRect();
      const box = grid.getBoundingClientRect();
      return (
        rows[0].getBoundingClientRect().top <= Math.max(view.top, box.top) + 1 &&
        rows[rows.length - 1].getBoundingClientRect().bottom >= Math.min(view.bottom, box.bottom) - 1
      );
    };
    const observed = PerformanceObserver.supportedEntryTypes.includes("longtask");
    const longTasks: number[] = [];
    const observer = new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) longTasks.push(entry.duration);
    });
    scroller.scrollTop = 0;
    await frame();
    await frame();
    if (observed) observer.observe({ type: "longtask" });
    const headings: string[] = [];
    let maxTiles = 0;
    const note = () => {
      for (const heading of scroller.querySelectorAll("[data-month-grid] h3")) {
        const text = heading.textContent ?? "";
        if (!headings.includes(text)) headings.push(text);
      }
      maxTiles = Math.max(maxTiles, scroller.querySelectorAll("[data-month-grid] .grid-cols-5 > *").length);
    };
    // The grid draws two rows beyond each edge of the view; 400 px is less than that.
    const step = every ? scroller.clientHeight + 400 : Math.max(scroller.clientHeight * 4, scroller.scrollHeight / 1500);
    const start = performance.now();
    let frames = 0;
    note();
    while (scroller.scrollTop + scroller.clientHeight < scroller.scrollHeight - 1) {
      scroller.scrollBy(0, step);
      await frame();
      frames += 1;
      for (let wait = 0; wait < 20 && !drawn(); wait += 1) {
        await frame();
        frames += 1;
      }
      note();
    }
    await new Promise((done) => setTimeout(done, 300));
    observer.disconnect();
    return { frames, ms: performance.now() - start, headings, maxTiles, longTasks: observed ? longTasks : null };
  }, { id: testId, every: everyMonth });
}

// Puts the view at a fraction of the grid's whole height (1: its end) and resolves with
// the milliseconds until every tile in view shows its decoded thumbnail, two frames
// painted, and the month headings in view.
export async function jumpTo(page: Page, testId: string, fraction: number): Promise<{ ms: number; decoded: boolean; headings: string[] }> {
  return page.evaluate(
    async ({ id, at }) => {
      const frame = () => new Promise((done) => requestAnimationFrame(() => done(null)));
      const scroller = document.querySelector<HTMLElement>(`[data-testid="${id}"]`)!;
      const inView = (element: Element) => {
        const box = element.getBoundingClientRect();
        const view = scroller.getBoundingClientRect();
        return box.bottom > view.top && box.top < view.bottom;
      };
      const shown = () => {
        const cells = [...scroller.querySelectorAll("[data-month-grid] .grid-cols-5 > *")].filter(inView);
        return (
          cells.length > 0 &&
          cells.every((cell) => {
            const img = cell.querySelector("img");
            return img !== null && img.complete && img.naturalWidth > 0;
          })
        );
      };
      const start = performance.now();
      scroller.scrollTop = at * (scroller.scrollHeight - scroller.clientHeight);
      await frame();
      // A generous deadline: the caller checks `decoded`.
      while (!shown() && performance.now() - start < 30_000) await frame();
      const decoded = shown();
      await frame();
      await frame();
      const headings = [...scroller.querySelectorAll("[data-month-grid] h3")].filter(inView).map((h) => h.textContent ?? "");
      return { ms: performance.now() - start, decoded, headings };
    },
    { id: testId, at: fraction },
  );
}

// The page's JavaScript heap after a garbage collection, and its DOM nodes.
export async function heapMetrics(page: Page): Promise<{ heapMb: number; nodes: number }> {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("HeapProfiler.collectGarbage");
  await cdp.send("Performance.enable");
  const { metrics } = await cdp.send("Performance.getMetrics");
  await cdp.detach();
  const value = (name: string) => metrics.find((m) => m.name === name)?.value ?? NaN;
  return { heapMb: value("JSHeapUsedSize") / 1024 ** 2, nodes: value("Nodes") };
}

export function longTaskText(tasks: number[] | null): string {
  if (tasks === null) return "this browser does not report long tasks";
  const longest = tasks.length ? Math.max(...tasks) : 0;
  return `${tasks.length} main-thread tasks over 50 ms, longest ${longest.toFixed(0)} ms`;
}

// "May 2024" for "2024-05", "Undated" for the undated month: the grid's own headings.
export function monthTitle(key: string): string {
  if (key === "0000-00") return "Undated";
  return new Date(`${key}-15T12:00:00Z`).toLocaleDateString("en-US", { month: "long", year: "numeric", timeZone: "UTC" });
}
