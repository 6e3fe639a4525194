// The first run in Chromium against the real core: the agreement, the guide's five
// steps with a language switch to Arabic and back, a folder picked (the core's
// headless picker answers with a generated library), the priorities saved, the first
// scan to its end, and the library with its items. A reload shows neither again.

import { describe, expect, it } from "vitest";
import { gridTile, openApp, shot } from "./harness/app";
import { untilQuiet } from "./harness/quiet-page";
import { screensSuite } from "./harness/suite";

const suite = screensSuite();

describe("the first run", () => {
  it("leads from the agreement through the guide to a scanned library", async () => {
    const app = await openApp(suite.browser, suite.cores, {
      firstRun: true,
      env: { SORVI_HEADLESS_FOLDER: suite.library.folder },
      watchQuietness: true,
    });
    const { page, client } = app;
    const agreement = page.getByRole("dialog", { name: "Welcome to Sorvi" }).filter({ hasText: "Accept & continue" });
    await agreement.waitFor();
    await shot(page, "first-run-1-agreement");
    await agreement.getByRole("button", { name: "Accept & continue" }).click();
    await agreement.waitFor({ state: "detached" });

    const guide = page.getByRole("dialog").filter({ has: page.getByLabel("Step 1 of 5") });
    const step = (n: number) => guide.getByLabel(`Step ${n} of 5`);
    await guide.getByRole("heading", { name: "Welcome to Sorvi" }).waitFor();
    expect(await step(1).getAttribute("aria-current")).toBe("step");
    await shot(page, "first-run-2-welcome");
    await guide.getByRole("button", { name: "Continue" }).click();

    await guide.getByRole("heading", { name: "Choose your language" }).waitFor();
    const html = page.locator("html");
    await guide.getByLabel("Language", { exact: true }).selectOption("ar");
    await expect.poll(() => html.getAttribute("dir")).toBe("rtl");
    await expect.poll(async () => (await client.invoke<{ language: string }>("get_settings")).language).toBe("ar");
    await shot(page, "first-run-3-language-arabic");
    // The guide speaks Arabic now, its step dots and language list too.
    const arabicGuide = page.getByRole("dialog").filter({ has: page.getByLabel("الخطوة 1 من 5") });
    await arabicGuide.getByLabel("اللغة", { exact: true }).selectOption("en");
    await expect.poll(() => html.getAttribute("dir")).toBe("ltr");
    await guide.getByRole("button", { name: "Continue" }).click();

    await guide.getByRole("heading", { name: "Add your first folder" }).waitFor();
    await shot(page, "first-run-4-folder");
    await guide.getByRole("button", { name: "Choose folder" }).click();

    await guide.getByRole("heading", { name: "What should we focus on first?" }).waitFor();
    expect(await client.invoke<string[]>("list_library_folders")).toEqual([suite.library.folder]);
    // The first run is private: the one choice that sends data off the computer starts
    // off, and says what it sends.
    const places = guide.getByRole("button", { name: /Places from locations/ });
    expect(await places.getAttribute("aria-pressed")).toBe("false");
    expect(await places.textContent()).toContain("Sends the GPS positions of your photos to an online service (OpenStreetMap Nominatim)");
    await shot(page, "first-run-5-priorities");
    await guide.getByRole("button", { name: "Continue" }).click();

    await guide.getByRole("heading", { name: "Indexing your library" }).waitFor();
    await shot(page, "first-run-6-progress");
    // The scan of a small library ends quickly, often before its start answers: the
    // guide then says what it indexed, and never stays on "Starting…".
    await guide.getByText("Your folder is indexed").waitFor({ timeout: 30_000 });
    await guide.getByText(`${suite.library.count} items are in your library now.`).waitFor();
    expect(await guide.getByText("Starting…").count()).toBe(0);
    await guide.getByRole("img").first().waitFor();
    await shot(page, "first-run-7-scanned");
    const saved = await client.invoke<{ placeNamesOnlineLookup: boolean; localPhotoScanning: boolean }>("get_settings");
    expect([saved.placeNamesOnlineLookup, saved.localPhotoScanning]).toEqual([false, true]);
    await guide.getByRole("button", { name: "Start browsing" }).click();
    await guide.waitFor({ state: "detached" });

    await page.getByRole("status").filter({ hasText: `Scan finished: ${suite.library.count} indexed` }).waitFor();
    await gridTile(page, "sunset.jpg").waitFor();
    expect(await page.getByRole("navigation").getByRole("button", { name: "Library" }).getAttribute("aria-current")).toBe("page");
    await shot(page, "first-run-8-library");
    expect((await client.invoke<{ onboardingDone: boolean }>("get_settings")).onboardingDone).toBe(true);

    await page.reload();
    await page.getByRole("navigation").waitFor();
    await untilQuiet(page); // the settings are read and whatever they call for is shown
    expect(await page.getByRole("dialog").count()).toBe(0);
  });

  it("stays on the folder step when the folder dialog is cancelled", async () => {
    const app = await openApp(suite.browser, suite.cores, { firstRun: true, settings: { eulaAccepted: true } });
    const { page } = app;
    const guide = page.getByRole("dialog").filter({ has: page.getByLabel("Step 1 of 5") });
    await guide.getByRole("button", { name: "Continue" }).click();
    await guide.getByRole("button", { name: "Continue" }).click();
    const choose = guide.getByRole("button", { name: "Choose folder" });
    await choose.click();
    await expect.poll(() => app.calls.filter((c) => c.command === "pick_folder").length).toBe(1);
    await expect.poll(() => choose.isEnabled()).toBe(true);
    expect(await guide.getByRole("heading", { name: "Add your first folder" }).count()).toBe(1);
    expect(app.calls.some((c) => c.command === "add_library_folder")).toBe(false);
  });
});
