// Every screen of the interface on the kept libraries shaped like a real one
// (bench/shaped_library.h), in Chromium against the real core, as a user meets them: how
// long after a click on its tab each screen shows its first content, at start (the
// page's own start-up reads still running) and later, twice (the second visit finds what
// the first left in the page), with the page's long tasks until the screen's reads are
// answered; what the page sends at start, the
// first time and after the program was stopped and started again;
// and how much memory the program holds after every screen has been visited, after the
// bursts of reads of a few page starts, and while a scan runs. Prints figures; asserts
// only that each screen shows its content.
//
//   cd ui && npx vitest run --config ../bench/browser/vitest.config.mjs
//
// SORVI_BENCH_ROWS chooses the sizes (default "100000,1000000"); SORVI_BIN the program
// (default build/sorvi); the kept libraries are made by shaped_library in the build
// folder's bench folder (SORVI_BUILD_DIR, default build).

import { readFileSync } from "node:fs";
import { afterAll, beforeAll, describe, it } from "vitest";
import { openBrowser, type Browser } from "../../ui/e2e/harness/browser";
import type { RunningCore } from "../../ui/e2e/harness/core-process";
import { makeScreensLibrary } from "../../ui/e2e/harness/library";
import { longTaskLine, watchLongTasks } from "../../ui/e2e/harness/long-tasks";
import { askedLine, burstLines, kScreens, timeScreen, timeScreenAtStart, untilQuiet } from "../../ui/e2e/harness/screen-timing";
import { restartServed, serveShapedLibrary } from "./shaped-library";

const kSizes = (process.env.SORVI_BENCH_ROWS ?? "100000,1000000").split(",").map(Number);
const report = (line: string) => console.log(`[bench] ${line}`);

interface Memory {
  rss: number;
  anon: number;
  peak: number;
}

function memoryOf(pid: number): Memory {
  const status = readFileSync(`/proc/${pid}/status`, "utf8");
  const kb = (key: string) => Number(new RegExp(`^${key}:\\s+(\\d+) kB`, "m").exec(status)?.[1] ?? 0);
  return { rss: kb("VmRSS") / 1024, anon: kb("RssAnon") / 1024, peak: kb("VmHWM") / 1024 };
}

const mb = (m: Memory) => `${m.rss.toFixed(0)} MB (${m.anon.toFixed(0)} MB of it anonymous), peak ${m.peak.toFixed(0)} MB`;

let browser: Browser;
beforeAll(async () => {
  browser = await openBrowser();
});
afterAll(async () => {
  await browser?.close();
});

describe.each(kSizes)("every screen on the shaped library of %i items", (size) => {
  const rows = size.toLocaleString("en-US");
  let running: RunningCore | undefined;
  afterAll(async () => {
    await running?.stop();
  });

  it("shows each screen soon after its click and keeps its memory", async () => {
    const first = await serveShapedLibrary(browser, size, (started) => {
      running = started;
    });
    const lastAnswered = (sent: typeof first.log.sent) => Math.max(...sent.map((s) => s.answeredAt ?? 0));
    report(`${rows} items, the first start-up: ${first.log.sent.length} commands, the last answered ${lastAnswered(first.log.sent)} ms after the page was asked for`);
    for (const line of burstLines(first.log.sent)) report(line);
    report(`${rows} items, memory after the first start-up: ${mb(memoryOf(first.core.pid()))}`);

    // The program stopped and started again: the start of every later day, where the
    // page's first start-up meets a program that kept nothing in memory.
    // Twice: the first analysis of a library keeps the looks it took, so the first start
    // after it finds the library changed since; the second is the start of every day after.
    const again = await restartServed(browser, first);
    report(`${rows} items, the first start-up after the program started again: ${again.log.sent.length} commands, the last answered ${lastAnswered(again.log.sent)} ms after the page was asked for`);
    for (const line of burstLines(again.log.sent)) report(line);
    report(`${rows} items, memory after that start-up: ${mb(memoryOf(again.core.pid()))}`);
    const { core, client, page, log } = await restartServed(browser, again);
    const { sent } = log;
    report(`${rows} items, the first start-up after the program started a second time: ${sent.length} commands, the last answered ${lastAnswered(sent)} ms after the page was asked for`);
    for (const line of burstLines(sent)) report(line);
    report(`${rows} items, memory after that start-up: ${mb(memoryOf(core.pid()))}`);

    sent.length = 0;
    log.restart();
    await page.reload();
    await untilQuiet(sent);
    report(`${rows} items, a later start-up: ${sent.length} commands, the last answered ${Math.max(...sent.map((s) => s.answeredAt ?? 0))} ms after the page was asked for`);
    for (const line of burstLines(sent)) report(line);

    const atStart: string[] = [];
    for (const screen of kScreens) {
      const { ms, line } = await timeScreenAtStart(page, log, screen);
      atStart.push(`${screen.name} ${ms.toFixed(0)} ms`);
      report(line);
    }
    report(`${rows} items, at start: first content after the click on its tab: ${atStart.join(", ")}`);
    report(`${rows} items, memory after ${kScreens.length} page starts: ${mb(memoryOf(core.pid()))}`);

    await page.reload();
    await page.getByRole("navigation").waitFor();
    await untilQuiet(sent);
    // Twice: the second visit of a screen finds what the first read held by the page.
    for (const round of ["later", "again"]) {
      const later: string[] = [];
      for (const screen of kScreens) {
        await page.getByRole("navigation").getByRole("button", { name: "Activity", exact: true }).click();
        await untilQuiet(sent);
        log.restart();
        const first = sent.length;
        await watchLongTasks(page);
        // The library opens on the view chosen last (the stacks), so its grid is chosen.
        const ms = await timeScreen(page, round === "again" && screen.name === "Library" ? { ...screen, view: "Grid" } : screen);
        later.push(`${screen.name} ${ms.toFixed(0)} ms`);
        report(`${round}, ${screen.name} shown ${ms.toFixed(0)} ms after the click; asked for: ${askedLine(sent, first, ms)}`);
        // What the screen does once its first content shows, until its reads are answered:
        // a task that holds the page's thread is a screen that does not answer the user.
        await untilQuiet(sent);
        report(`${round}, ${screen.name} until its reads were answered: ${await longTaskLine(page)}`);
      }
      await untilQuiet(sent);
      report(`${rows} items, ${round}: first content after the click on its tab: ${later.join(", ")}`);
    }
    report(`${rows} items, memory after every screen: ${mb(memoryOf(core.pid()))}`);

    // A scan of the whole library with a small folder of real pictures added to it: the
    // memory it takes while the catalogue's rows are compared with the files.
    const added = await makeScreensLibrary();
    const roots = await client.invoke<string[]>("list_library_folders");
    await client.invoke("add_library_folder", { path: added.folder });
    let scanPeak = 0;
    const sampler = setInterval(() => {
      scanPeak = Math.max(scanPeak, memoryOf(core.pid()).rss);
    }, 50);
    const sessionId = crypto.randomUUID();
    const started = Date.now();
    await client.waitForEvent(
      (e) => e.name === "scan-done" && (e.payload as { sessionId?: string }).sessionId === sessionId,
      () => client.invoke("start_scan", { paths: [...roots, added.folder], sessionId }),
    );
    clearInterval(sampler);
    report(`${rows} items, a scan of the library and ${added.count} new files: ${Date.now() - started} ms, memory at most ${scanPeak.toFixed(0)} MB while it ran; after: ${mb(memoryOf(core.pid()))}`);
    await page.close();
  });
});
