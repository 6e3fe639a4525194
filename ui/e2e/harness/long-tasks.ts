// Main-thread tasks of a page, watched with the long-task observer, for the speed
// figures the suites print.

import type { Page } from "playwright-core";

// Starts collecting main-thread tasks over 50 ms in the page.
export async function watchLongTasks(page: Page): Promise<void> {
  await page.evaluate(() => {
    const w = window as unknown as { __longTasks: number[]; __longObserver?: PerformanceObserver };
    w.__longTasks = [];
    w.__longObserver?.disconnect();
    w.__longObserver = new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) w.__longTasks.push(entry.duration);
    });
    w.__longObserver.observe({ type: "longtask" });
  });
}

export async function longTasks(page: Page): Promise<number[]> {
  return page.evaluate(() => (window as unknown as { __longTasks: number[] }).__longTasks);
}

export async function longTaskLine(page: Page, over = 100): Promise<string> {
  const tasks = await longTasks(page);
  const longest = tasks.length ? Math.max(...tasks) : 0;
  return `${tasks.length} main-thread tasks over 50 ms, longest ${longest.toFixed(0)} ms, ${tasks.filter((d) => d > over).length} over ${over} ms`;
}
