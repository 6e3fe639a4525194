// Waiting until a page has nothing more to do, instead of for a fixed time: the page's
// timers run on a clock the test moves on (Playwright's), and the commands it sends
// are counted as it sends them, so a test can wait until every one has its answer and
// every timer due within the page's own intervals has fired.

import type { Page } from "playwright-core";

interface IpcCounts {
  sent: Record<string, number>;
  open: number;
}

// Call before the page loads.
export async function watchQuietness(page: Page): Promise<void> {
  await page.clock.install();
  await page.addInitScript(() => {
    const ipc: IpcCounts = { sent: {}, open: 0 };
    (window as unknown as { __ipc: IpcCounts }).__ipc = ipc;
    const fetchOf = window.fetch.bind(window);
    window.fetch = (input, init) => {
      const url = input instanceof Request ? input.url : String(input);
      const command = /\/ipc\/([^/?]+)$/.exec(url)?.[1];
      if (!command) return fetchOf(input, init);
      ipc.sent[command] = (ipc.sent[command] ?? 0) + 1;
      ipc.open += 1;
      return fetchOf(input, init).finally(() => (ipc.open -= 1));
    };
  });
}

// How many times the page has sent `command` (counted when it is sent, not answered).
export function timesSent(page: Page, command: string): Promise<number> {
  return page.evaluate((name) => (window as unknown as { __ipc: IpcCounts }).__ipc.sent[name] ?? 0, command);
}

// Waits until every command the page sent has its answer and then lets `ms` of the
// page's time pass at once, twice: whatever a timer or an answer would set off within
// that time has been sent by then.
export async function untilQuiet(page: Page, ms = 3000): Promise<void> {
  for (let round = 0; round < 2; round += 1) {
    await page.waitForFunction(() => (window as unknown as { __ipc: IpcCounts }).__ipc.open === 0);
    await page.clock.runFor(ms);
  }
}
