// Opening the interface in Chromium against a served core with a scanned library, and
// keeping screenshots of what it shows as test artefacts.

import { mkdir } from "node:fs/promises";
import { join, resolve } from "node:path";
import type { Locator, Page, Request } from "playwright-core";
import type { Browser } from "./browser";
import { CoreClient } from "./core-client";
import { startCore, type CoreOptions, type RunningCore } from "./core-process";
import { watchQuietness } from "./quiet-page";
import { passFirstRun, scanLibrary } from "./seed";

export const kArtifacts = process.env.SORVI_E2E_ARTIFACTS ?? resolve(import.meta.dirname, "../../e2e-artifacts");

export interface App {
  page: Page;
  client: CoreClient;
  core: RunningCore;
  // Every command the page called, in order, with its argument object.
  calls: { command: string; args: Record<string, unknown> }[];
}

export interface AppOptions extends CoreOptions {
  // A folder scanned before the page opens.
  library?: string;
  // Leave the first-run agreement and guide in place.
  firstRun?: boolean;
  // Settings written before the page opens.
  settings?: Record<string, unknown>;
  // Runs with the served data directory before the page opens.
  prepare?: (core: RunningCore) => Promise<void> | void;
  // The page's timers on a clock the test moves on, and its commands counted, for
  // untilQuiet (quiet-page.ts).
  watchQuietness?: boolean;
}

export async function openApp(browser: Browser, cores: RunningCore[], options: AppOptions = {}): Promise<App> {
  const core = await startCore(options);
  cores.push(core);
  const client = await CoreClient.connect(core);
  if (options.library) await scanLibrary(client, options.library);
  if (!options.firstRun) await passFirstRun(client);
  if (options.settings) {
    const settings = await client.invoke<Record<string, unknown>>("get_settings");
    await client.invoke("save_settings", { settings: { ...settings, ...options.settings } });
  }
  await options.prepare?.(core);
  const page = await browser.context.newPage();
  if (options.watchQuietness) await watchQuietness(page);
  const calls: App["calls"] = [];
  page.on("request", (request: Request) => {
    const command = /\/ipc\/([^/?]+)$/.exec(request.url())?.[1];
    if (command) calls.push({ command, args: (request.postDataJSON() ?? {}) as Record<string, unknown> });
  });
  await page.goto(core.launchUrl);
  await page.getByRole("navigation").waitFor();
  return { page, client, core, calls };
}

export async function shot(page: Page, name: string): Promise<void> {
  await mkdir(kArtifacts, { recursive: true });
  await page.screenshot({ path: join(kArtifacts, `${name}.png`), animations: "disabled" });
}

export function argsOf(app: App, command: string): Record<string, unknown>[] {
  return app.calls.filter((c) => c.command === command).map((c) => c.args);
}

export async function showTab(page: Page, name: string): Promise<void> {
  await page.getByRole("navigation").getByRole("button", { name, exact: true }).click();
}

// The library grid's tile of a file (the details panel names files too).
export function gridTile(page: Page, fileName: string) {
  return page.locator("[data-media-id]").getByRole("button", { name: fileName, exact: true });
}

const kFindTileMs = 20_000;

// A locator's element scrolled into the page. Long lists (the grid, the folders view)
// draw only the rows near the visible part, so the list is scrolled from the top down
// until the element is there; a list that is still loading, or still drawing, gets more
// passes until a generous deadline.
export async function findInScroll(page: Page, target: Locator, what: string, scrollerId = "library-scroll") {
  const scroller = page.getByTestId(scrollerId);
  await scroller.waitFor();
  const deadline = Date.now() + kFindTileMs;
  while (Date.now() < deadline) {
    await scroller.evaluate((el) => el.scrollTo(0, 0));
    for (let atEnd = false; !atEnd; ) {
      await page.waitForTimeout(30);
      if ((await target.count()) > 0) {
        await target.scrollIntoViewIfNeeded();
        return target;
      }
      atEnd = await scroller.evaluate((el) => {
        if (el.scrollTop + el.clientHeight >= el.scrollHeight - 1) return true;
        el.scrollBy(0, el.clientHeight / 2);
        return false;
      });
    }
    await page.waitForTimeout(200);
  }
  throw new Error(`no ${what} in the list`);
}

// The library grid's tile of a file, scrolled into the page.
export async function findTile(page: Page, fileName: string) {
  return findInScroll(page, gridTile(page, fileName), `tile for ${fileName}`);
}
