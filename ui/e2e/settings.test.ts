// The settings screen in Chromium against the real core: changes that survive a
// restart of the program, restoring the defaults, and removing library folders with
// and without their index. No file on disk changes.

import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openApp, shot, showTab } from "./harness/app";
import { digestsOf, makeCleanupLibrary, type CleanupLibrary } from "./harness/cleanup-library";
import { screensSuite } from "./harness/suite";

const suite = screensSuite();
let library: CleanupLibrary;
let screensDigests: Map<string, string>;

beforeAll(async () => {
  library = await makeCleanupLibrary();
  screensDigests = digestsOf(suite.library.folder);
});

afterAll(async () => {
  if (library) expect(digestsOf(library.folder)).toEqual(library.digests);
  if (suite.library) expect(digestsOf(suite.library.folder)).toEqual(screensDigests);
  if (library) await rm(library.folder, { recursive: true, force: true });
});

const settingsScreen = (page: Page) => page.getByRole("region", { name: "Settings" }).first();
const switchOf = (page: Page, name: string) => settingsScreen(page).getByRole("switch", { name, exact: true });
const folderRow = (page: Page, path: string) => settingsScreen(page).getByRole("listitem", { name: path, exact: true });

// Confirmations are answered yes; the headless dialogs print what they asked.
async function openSettings(options: Parameters<typeof openApp>[2]) {
  const app = await openApp(suite.browser, suite.cores, { ...options, env: { SORVI_HEADLESS_CONFIRM: "yes" } });
  await showTab(app.page, "Settings");
  await settingsScreen(app.page).getByRole("heading", { name: "Settings" }).waitFor();
  return app;
}

describe("the settings screen", () => {
  it("keeps its changes across a restart, and restores the defaults", async () => {
    const dataDir = join(await mkdtemp(join(tmpdir(), "sorvi-e2e-settings-")), "data");
    try {
      const first = await openSettings({ library: library.folder, dataDir });
      const { page } = first;
      await switchOf(page, "Local photo scanning").click();
      // Turning scanning off turns off what depends on it, in the same save.
      await expect.poll(() => switchOf(page, "Face grouping on this device").getAttribute("aria-checked")).toBe("false");
      expect(await switchOf(page, "Scene and moment analysis").getAttribute("aria-checked")).toBe("false");
      expect(await switchOf(page, "Face grouping on this device").isDisabled()).toBe(true);
      await settingsScreen(page).getByRole("button", { name: /^Fast/ }).click();
      await settingsScreen(page).getByRole("button", { name: "Advanced tools" }).click();
      await folderRow(page, library.folder).getByRole("button", { name: "Pause" }).click();
      await folderRow(page, library.folder).getByText("Paused").waitFor();
      await expect.poll(async () => (await first.client.invoke<{ pausedLibraryRoots: string[] }>("get_settings")).pausedLibraryRoots).toEqual([library.folder]);
      await page.close();
      await first.core.stop();

      const second = await openSettings({ dataDir });
      const again = second.page;
      await folderRow(again, library.folder).getByText("Paused").waitFor();
      expect(await switchOf(again, "Local photo scanning").getAttribute("aria-checked")).toBe("false");
      expect(await switchOf(again, "Face grouping on this device").getAttribute("aria-checked")).toBe("false");
      expect(await settingsScreen(again).getByRole("button", { name: /^Fast/ }).getAttribute("aria-pressed")).toBe("true");
      expect(await settingsScreen(again).getByRole("button", { name: "Advanced tools" }).getAttribute("aria-pressed")).toBe("true");
      await shot(again, "settings-restarted");

      await settingsScreen(again).getByRole("button", { name: "Restore defaults" }).click();
      await expect.poll(() => switchOf(again, "Local photo scanning").getAttribute("aria-checked")).toBe("true");
      await folderRow(again, library.folder).getByText("Watching").waitFor();
      const saved = await second.client.invoke<Record<string, unknown>>("get_settings");
      expect(saved).toMatchObject({
        localPhotoScanning: true,
        faceGroupingEnabled: true,
        sceneAnalysisEnabled: true,
        performanceMode: "balanced",
        advancedTools: false,
        pausedLibraryRoots: [],
        language: "en",
        eulaAccepted: true,
        onboardingDone: true,
      });
      expect(second.core.output().some((line) => line.includes("Reset your preferences to their defaults? Your library folders are kept. -> yes"))).toBe(true);
      expect(await second.client.invoke<string[]>("list_library_folders")).toEqual([library.folder]);
    } finally {
      await rm(join(dataDir, ".."), { recursive: true, force: true });
    }
  }, 90_000);

  it("removes one folder keeping its items, and clears another with its index", async () => {
    const app = await openSettings({ library: library.folder });
    const { page, client } = app;
    // A second folder, scanned the way the shell adds one.
    await client.invoke("add_library_folder", { path: suite.library.folder });
    await client.waitForEvent(
      (e) => e.name === "scan-done",
      () => client.invoke("start_scan", { paths: [suite.library.folder], sessionId: crypto.randomUUID() }),
    );
    await page.reload();
    await showTab(page, "Settings");
    const before = await client.invoke<number>("get_media_count");

    await folderRow(page, library.folder).getByRole("button", { name: /^More actions for/ }).click();
    await page.getByRole("menuitem", { name: "Remove from Sorvi" }).click();
    await folderRow(page, library.folder).waitFor({ state: "detached" });
    expect(await client.invoke<string[]>("list_library_folders")).toEqual([suite.library.folder]);
    expect(await client.invoke<number>("get_media_count")).toBe(before);
    // The path sits between isolate marks, so that it reads left to right in any language.
    const question = `Remove \u2066${library.folder}\u2069 from Sorvi? Its indexed items are kept`;
    expect(app.core.output().some((line) => line.includes(question) && line.endsWith("-> yes"))).toBe(true);

    await folderRow(page, suite.library.folder).getByRole("button", { name: /^More actions for/ }).click();
    await page.getByRole("menuitem", { name: "Clear from Sorvi" }).click();
    await settingsScreen(page).getByText("No folders yet. Add the folder that holds your photos.").waitFor();
    expect(await client.invoke<number>("get_media_count")).toBe(before - suite.library.count);
    await shot(page, "settings-folders-removed");
  });
});
