// The hooks every screen suite shares: one generated library and one browser for the
// file, the cores a test started stopped after it, everything removed at the end.

import { rm } from "node:fs/promises";
import { afterAll, afterEach, beforeAll } from "vitest";
import { openBrowser, type Browser } from "./browser";
import type { RunningCore } from "./core-process";
import { makeScreensLibrary, type ScreensLibrary } from "./library";

export interface ScreensSuite {
  browser: Browser;
  library: ScreensLibrary;
  // Cores started by the running test; stopped when it ends.
  cores: RunningCore[];
}

export function screensSuite(): ScreensSuite {
  const suite = { cores: [] as RunningCore[] } as ScreensSuite;
  beforeAll(async () => {
    suite.library = await makeScreensLibrary();
    suite.browser = await openBrowser();
  });
  afterEach(async () => {
    for (const page of suite.browser.context.pages()) await page.close();
    await Promise.all(suite.cores.splice(0).map((core) => core.stop()));
  });
  afterAll(async () => {
    await suite.browser?.close();
    if (suite.library) await rm(suite.library.folder, { recursive: true, force: true });
  });
  return suite;
}
