// Debian's Chromium driven by playwright-core: headless, with a fresh profile and a
// home of its own, and no network beyond the loopback core. The browser speaks
// American English whatever the machine is set to, so that a screen that formats by
// the browser's locale instead of the chosen language shows it.

import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium, type BrowserContext } from "playwright-core";
import { privateEnv } from "./core-process";

const kChromium = process.env.SORVI_CHROMIUM ?? "/usr/bin/chromium";
const kFlags = [
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

export interface Browser {
  context: BrowserContext;
  close(): Promise<void>;
}

// `flags` are added to the usual ones: the map suite starts browsers whose WebGL is
// SwiftShader's, or switched off.
export async function openBrowser(flags: string[] = []): Promise<Browser> {
  const root = await mkdtemp(join(tmpdir(), "sorvi-e2e-browser-"));
  const context = await chromium.launchPersistentContext(join(root, "profile"), {
    executablePath: kChromium,
    headless: true,
    args: [...kFlags, ...flags],
    env: privateEnv(root),
    viewport: { width: 1440, height: 900 },
    locale: "en-US",
  });
  return {
    context,
    close: async () => {
      await context.close();
      await rm(root, { recursive: true, force: true });
    },
  };
}
