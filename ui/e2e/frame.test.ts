// The frame in Chromium against the real core: a data directory seeded by scanning a
// generated library, the page opened from the core's launch URL.

import { mkdir, rm, stat } from "node:fs/promises";
import { join, resolve } from "node:path";
import type { Page, Request } from "playwright-core";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { openBrowser, type Browser } from "./harness/browser";
import { CoreClient } from "./harness/core-client";
import { startCore, type RunningCore } from "./harness/core-process";
import { makeLibrary } from "./harness/library";
import { timesSent, untilQuiet, watchQuietness } from "./harness/quiet-page";
import { passFirstRun, scanLibrary } from "./harness/seed";

const kArtifacts = process.env.SORVI_E2E_ARTIFACTS ?? resolve(import.meta.dirname, "../e2e-artifacts");
const kNavOrder = ["Home", "Library", "Cleanup", "People", "Memories", "Time", "Map", "Export", "Activity", "Settings"];

let browser: Browser;
let library: { folder: string; count: number };
const cores: RunningCore[] = [];

beforeAll(async () => {
  library = await makeLibrary();
  browser = await openBrowser();
  await mkdir(kArtifacts, { recursive: true });
});

afterEach(async () => {
  for (const page of browser.context.pages()) await page.close();
  await Promise.all(cores.splice(0).map((core) => core.stop()));
});

afterAll(async () => {
  await browser?.close();
  if (library) await rm(library.folder, { recursive: true, force: true });
});

interface Frame {
  page: Page;
  client: CoreClient;
  // Argument objects of every get_media_filtered call the page made, in order.
  mediaQueries: unknown[];
  commands: string[];
  // Settles with the answer to the page's first media list request.
  firstMedia: Promise<unknown>;
}

async function seededCore(options: { firstRun?: boolean } = {}) {
  const core = await startCore();
  cores.push(core);
  const client = await CoreClient.connect(core);
  await scanLibrary(client, library.folder);
  if (!options.firstRun) await passFirstRun(client);
  return { core, client };
}

async function openFrame(options: { firstRun?: boolean; beforeLoad?: (page: Page) => Promise<unknown> } = {}): Promise<Frame> {
  const { core, client } = await seededCore(options);
  const page = await browser.context.newPage();
  const mediaQueries: unknown[] = [];
  const commands: string[] = [];
  page.on("request", (request: Request) => {
    const command = /\/ipc\/([^/?]+)$/.exec(request.url())?.[1];
    if (!command) return;
    commands.push(command);
    if (command === "get_media_filtered") mediaQueries.push(request.postDataJSON());
  });
  await options.beforeLoad?.(page);
  const firstMedia = mediaAnswer(page);
  await page.goto(core.launchUrl);
  await page.getByRole("navigation").waitFor();
  return { page, client, mediaQueries, commands, firstMedia };
}

function mediaAnswer(page: Page): Promise<unknown> {
  return page.waitForResponse((response) => response.url().endsWith("/ipc/get_media_filtered") && response.ok());
}

describe("the frame against the core", () => {
  it("shows the screens in order and saves a screenshot of the frame", async () => {
    const { page } = await openFrame();
    const nav = page.getByRole("navigation");
    await expect.poll(() => nav.getByRole("button").allTextContents()).toEqual(kNavOrder);
    await nav.getByRole("button", { name: "Library" }).click();
    await page.getByRole("heading", { name: "Library" }).waitFor();
    const shot = join(kArtifacts, "frame.png");
    await page.screenshot({ path: shot, fullPage: true, animations: "disabled" });
    expect((await stat(shot)).size).toBeGreaterThan(0);
  });

  it("asks for the default list size the library's count calls for", async () => {
    const { page, client, mediaQueries, commands, firstMedia } = await openFrame();
    await firstMedia;
    expect(await client.invoke<number>("get_media_count")).toBe(library.count);
    // A screen with the default list: the home screen shows none.
    const before = { commands: commands.length, queries: mediaQueries.length };
    await page.getByRole("navigation").getByRole("button", { name: "Export" }).click();
    await expect.poll(() => mediaQueries.length).toBeGreaterThan(before.queries);
    const sent = commands.slice(before.commands);
    expect(sent.indexOf("get_media_count")).toBeLessThan(sent.indexOf("get_media_filtered"));
    expect(mediaQueries[before.queries]).toEqual({
      req: {
        offset: 0,
        limit: 200,
        sortBy: "captured_at",
        ascending: false,
        filter: { excludeCaptureKinds: ["screenshot", "document", "reference"] },
      },
    });
  });

  it("holds a fresh data directory behind the agreement until it is accepted", async () => {
    const { page, client } = await openFrame({ firstRun: true });
    const agreement = page.getByRole("dialog", { name: "Welcome to Sorvi" }).filter({ hasText: "Accept & continue" });
    await agreement.waitFor();
    await agreement.getByRole("button", { name: "Accept & continue" }).click();
    await agreement.waitFor({ state: "detached" });
    const settings = await client.invoke<{ eulaAccepted: boolean }>("get_settings");
    expect(settings.eulaAccepted).toBe(true);
    await page.reload();
    await page.getByRole("navigation").waitFor();
    await expect.poll(() => agreement.count()).toBe(0);
  });

  it("reloads the list once for a burst of three scan-progress events", async () => {
    let release!: () => void;
    const released = new Promise<void>((done) => (release = done));
    let firstReload: Promise<unknown> | null = null;
    let connections = 0;
    const progress = (done: number) =>
      `event: scan-progress\ndata: ${JSON.stringify({ sessionId: "burst", phase: "index", done, total: 10, currentPath: `/photos/${done}.jpg`, itemsPerSec: 2 })}\n\n`;
    // The event stream is scripted: one event per connection, and the browser
    // reconnects 300 ms after each, so three events arrive within about a second.
    const { page, firstMedia } = await openFrame({
      beforeLoad: async (p) => {
        // The throttle's interval passes at once on the page's clock.
        await watchQuietness(p);
        await p.route("**/events", async (route) => {
          connections += 1;
          const n = connections;
          if (n > 3) return; // later reconnects wait for good
          if (n === 1) await released;
          else await firstReload;
          await route.fulfill({ status: 200, contentType: "text/event-stream", body: `retry: 300\n\n${progress(n)}` });
        });
      },
    });
    // Each reload asks for the library's count first, at once when it starts (the home
    // screen's reload asks for nothing else).
    const reloads = () => timesSent(page, "get_media_count");
    await firstMedia;
    await untilQuiet(page); // the start-up's loads
    const before = await reloads();
    firstReload = page.waitForResponse((response) => response.url().endsWith("/ipc/get_media_count") && response.ok());
    release();
    await page.getByText("Scanning 3/10", { exact: false }).waitFor();
    await untilQuiet(page); // a reload the burst queued or put off has started by now
    expect((await reloads()) - before).toBe(1);
  });

  it("turns the document right to left for Arabic and back", async () => {
    const { page, client } = await openFrame();
    await page.getByRole("navigation").getByRole("button", { name: "Settings" }).click();
    const language = page.getByLabel("App language");
    const html = page.locator("html");
    await language.selectOption("ar");
    await expect.poll(() => html.getAttribute("dir")).toBe("rtl");
    expect(await html.getAttribute("lang")).toBe("ar");
    expect((await client.invoke<{ language: string }>("get_settings")).language).toBe("ar");
    // The list is labelled in Arabic now.
    await page.getByLabel("لغة التطبيق").selectOption("en");
    await expect.poll(() => html.getAttribute("dir")).toBe("ltr");
  });

  it("types ? into a text field without opening the shortcuts", async () => {
    const { page } = await openFrame();
    await page.getByRole("navigation").getByRole("button", { name: "Library" }).click();
    const field = page.getByRole("searchbox");
    await field.click();
    await page.keyboard.type("beach?");
    expect(await field.inputValue()).toBe("beach?");
    const help = page.getByRole("dialog", { name: "Shortcuts" });
    expect(await help.count()).toBe(0);
    await field.blur();
    await page.keyboard.press("?");
    await help.waitFor();
  });
});
