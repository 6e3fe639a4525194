// Walks every screen of the sidebar (and the library's folder and stack views) as a
// person would, in whatever language the page shows: for each, how long the commands it
// sent in its first moments took to answer, a screenshot, the English texts left on it
// and the texts cut off.

import { mkdirSync } from "node:fs";
import { join } from "node:path";
import type { Locator, Page } from "playwright-core";
import type { CommandLog } from "../../../ui/e2e/harness/screen-timing";
import { textDirection, type LanguageCode } from "../../../ui/src/lib/i18n/languages";
import { clippedTexts, directionFaults, englishOnly, pageTexts, shortenedTexts, shownFigure, text } from "./page-checks";

export interface ScreenVisit {
  screen: string;
  // From the click until the page painted twice: how long its own thread kept it.
  paintedMs: number;
  // Commands the screen sent in its first 400 ms, and the slowest answer among them.
  commands: string[];
  slowestMs: number;
  slowestCommand: string;
  untranslated: string[];
  clipped: string[];
  // Interface texts shortened with an ellipsis.
  shortened: string[];
  // Right-to-left languages only: what reads the wrong way.
  wrongWay: string[];
  // Home only: the count of items its card shows.
  shownCount: number | null;
}

const kTabIds = ["home", "library", "cleanup", "people", "memories", "time", "map", "export", "activity", "settings"];
const kFirstMomentMs = 400;

// Clicks and resolves with the milliseconds until two frames were painted after it.
async function clickAndPaint(page: Page, target: Locator): Promise<number> {
  const handle = await target.elementHandle();
  return page.evaluate(async (element) => {
    const frame = () => new Promise((done) => requestAnimationFrame(() => done(null)));
    const start = performance.now();
    (element as HTMLElement).click();
    await frame();
    await frame();
    return Math.round(performance.now() - start);
  }, handle);
}

async function settle(page: Page, log: TimedCommands, name: string, shots: string, language: string, target: Locator): Promise<ScreenVisit> {
  const first = log.sent.length;
  const clickedAt = Date.now();
  const paintedMs = await clickAndPaint(page, target);
  const deadline = clickedAt + 60_000;
  let mine = log.sent.slice(first);
  // Waits for the first moment's commands to be answered (or a minute to pass).
  for (;;) {
    await page.waitForTimeout(50);
    mine = log.sent.slice(first).filter((s) => s.sentAtMs - clickedAt <= kFirstMomentMs);
    const waitedLongEnough = Date.now() - clickedAt > kFirstMomentMs;
    if (waitedLongEnough && mine.every((s) => s.answeredAtMs !== null)) break;
    if (Date.now() > deadline) break;
  }
  let slowestMs = 0;
  let slowestCommand = "";
  for (const s of mine) {
    const took = (s.answeredAtMs ?? Date.now()) - s.sentAtMs;
    if (took > slowestMs) {
      slowestMs = took;
      slowestCommand = s.command;
    }
  }
  await page.waitForTimeout(300);
  mkdirSync(shots, { recursive: true });
  await page.screenshot({ path: join(shots, `${language}-${name}.png`) });
  const english = language === "en" ? new Set<string>() : englishOnly(language);
  const untranslated = [...new Set((await pageTexts(page)).filter((t) => english.has(t)))];
  return {
    screen: name,
    paintedMs,
    commands: mine.map((s) => s.command),
    slowestMs,
    slowestCommand,
    untranslated,
    clipped: await clippedTexts(page),
    shortened: await shortenedTexts(page, language),
    wrongWay: textDirection(language as LanguageCode) === "rtl" ? await directionFaults(page) : [],
    shownCount: name === "home" ? await shownFigure(page, text(language, "home.statMediaFound")) : null,
  };
}

export interface TimedCommands extends CommandLog {
  sent: (CommandLog["sent"][number] & { sentAtMs: number; answeredAtMs: number | null })[];
}

// A command log whose entries also carry wall-clock times.
export function recordWallClock(page: Page): TimedCommands {
  const sent: TimedCommands["sent"] = [];
  const open = new Map<unknown, TimedCommands["sent"][number]>();
  page.on("request", (request) => {
    const command = /\/ipc\/([^/?]+)$/.exec(request.url())?.[1];
    if (!command) return;
    const entry = { command, sentAt: 0, answeredAt: null, sentAtMs: Date.now(), answeredAtMs: null };
    sent.push(entry);
    open.set(request, entry);
  });
  const done = (request: unknown) => {
    const entry = open.get(request);
    if (entry) entry.answeredAtMs = Date.now();
  };
  page.on("requestfinished", done);
  page.on("requestfailed", done);
  return { sent, restart: () => {} };
}

export async function walkScreens(page: Page, log: TimedCommands, language: string, shots: string): Promise<ScreenVisit[]> {
  const visits: ScreenVisit[] = [];
  const nav = page.getByRole("navigation").getByRole("button");
  for (const [index, id] of kTabIds.entries()) {
    visits.push(await settle(page, log, id, shots, language, nav.nth(index)));
    if (id === "library") {
      for (const [view, key] of [
        ["folders", "libraryScreen.foldersView"],
        ["stacks", "libraryScreen.stacksView"],
        ["grid", "libraryScreen.gridViewShort"],
      ]) {
        const button = page.locator("main").getByRole("button", { name: text(language, key), exact: true }).first();
        if ((await button.count()) === 0) continue;
        visits.push(await settle(page, log, `library-${view}`, shots, language, button));
      }
      // The smart filters, open and closed again: their fields' hints are texts too.
      const filters = page.locator("main").getByRole("button", { name: text(language, "libraryScreen.moreFilters"), exact: true }).first();
      if ((await filters.count()) > 0) {
        visits.push(await settle(page, log, "library-filters", shots, language, filters));
        await filters.click();
      }
    }
  }
  return visits;
}
