// The kept libraries shaped like a real one (bench/shaped_library.h), for the browser
// benches: made by shaped_library in the build folder's bench folder (SORVI_BUILD_DIR,
// default build), and served by the program to a page of the browser.

import { execFileSync } from "node:child_process";
import { resolve } from "node:path";
import type { Page } from "playwright-core";
import type { Browser } from "../../ui/e2e/harness/browser";
import { CoreClient } from "../../ui/e2e/harness/core-client";
import { startCore, type RunningCore } from "../../ui/e2e/harness/core-process";
import { recordCommands, untilQuiet, type CommandLog } from "../../ui/e2e/harness/screen-timing";
import { passFirstRun } from "../../ui/e2e/harness/seed";

// The kept library of a size with a fresh copy of its catalogue to serve; or, with
// SORVI_BENCH_DATA_DIR, that data directory as it is (a catalogue an older build left).
function freshLibrary(rows: number): string {
  if (process.env.SORVI_BENCH_DATA_DIR) return process.env.SORVI_BENCH_DATA_DIR;
  const tool = resolve(process.env.SORVI_BUILD_DIR ?? resolve(import.meta.dirname, "../../build"), "bench/shaped_library");
  const out = execFileSync(tool, [String(rows), "--fresh"], { encoding: "utf8", stdio: ["ignore", "pipe", "inherit"] });
  process.stdout.write(out);
  return /^data directory: (.*)$/m.exec(out)![1];
}

export interface ServedLibrary {
  core: RunningCore;
  client: CoreClient;
  page: Page;
  // The page's commands since it was opened.
  log: CommandLog;
}

// The kept library of `rows` items served afresh, its first run passed, and a page open
// on it once its start-up commands are answered. `started` gets the program as soon as
// it runs, for the caller to stop whatever follows.
export async function serveShapedLibrary(browser: Browser, rows: number, started: (core: RunningCore) => void): Promise<ServedLibrary> {
  const core = await startCore({ dataDir: freshLibrary(rows) });
  started(core);
  const client = await CoreClient.connect(core);
  await passFirstRun(client);
  const page = await browser.context.newPage();
  const log = recordCommands(page);
  await page.goto(core.launchUrl);
  await page.getByRole("navigation").waitFor();
  await untilQuiet(log.sent);
  return { core, client, page, log };
}

// The program of `served` stopped and started again on the same data directory, with a
// new page open on it once its start-up commands are answered: the start a user meets
// every day, with nothing the program kept in memory, only what it kept on disk. The
// page before is closed.
export async function restartServed(browser: Browser, served: ServedLibrary): Promise<ServedLibrary> {
  await served.page.close();
  await served.core.restart();
  const client = await CoreClient.connect(served.core);
  const page = await browser.context.newPage();
  const log = recordCommands(page);
  await page.goto(served.core.launchUrl);
  await page.getByRole("navigation").waitFor();
  await untilQuiet(log.sent);
  return { core: served.core, client, page, log };
}
