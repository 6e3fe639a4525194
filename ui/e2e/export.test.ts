// The export screen in Chromium against the real core: a date-range export previewed,
// checked by a dry run, copied, copied again under the skip rule, and undone; the
// originals never change.

import { existsSync, readFileSync } from "node:fs";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { argsOf, openApp, shot, showTab } from "./harness/app";
import { digestsOf, makeCleanupLibrary, type CleanupLibrary } from "./harness/cleanup-library";
import { screensSuite } from "./harness/suite";

const suite = screensSuite();
let library: CleanupLibrary;
let destination: string;

beforeAll(async () => {
  library = await makeCleanupLibrary();
  destination = await mkdtemp(join(tmpdir(), "sorvi-e2e-export-"));
});

afterAll(async () => {
  // Whatever the flows did, every original is where it was, byte for byte.
  if (library) expect(digestsOf(library.folder)).toEqual(library.digests);
  for (const folder of [library?.folder, destination]) if (folder) await rm(folder, { recursive: true, force: true });
});

const screen = (page: Page) => page.getByRole("region", { name: "Export" }).first();

async function buildDateRange(page: Page, from: string, to: string, dest: string): Promise<void> {
  const main = screen(page);
  await main.getByRole("button", { name: /^Date range/ }).click();
  await main.getByLabel("From date").fill(from);
  await main.getByLabel("To date").fill(to);
  await main.getByRole("textbox", { name: "Choose destination" }).fill(dest);
  await main.getByRole("button", { name: "Build preview tree" }).click();
}

const feedback = (page: Page, text: string | RegExp) => screen(page).getByRole("status").filter({ hasText: text });

describe("the export screen", () => {
  it("exports a date range after a preview and a dry run, skips what is there on a second run, and undoes both", async () => {
    const app = await openApp(suite.browser, suite.cores, { library: library.folder });
    const { page } = app;
    await showTab(page, "Export");
    const target = join(destination, "range");
    await buildDateRange(page, "2024-01-01", "2024-12-31", target);

    await feedback(page, "Preview ready: 3 file operation(s). Dry run validates the export before you copy anything.").waitFor();
    expect(argsOf(app, "build_sort_plan_cmd").at(-1)).toEqual({
      req: {
        pattern: "{year}/{year}-{month}",
        destRoot: target,
        offset: 0,
        limit: 5000,
        filter: { capturedAfter: "2024-01-01", capturedBefore: "2024-12-31" },
        fileNamePattern: null,
        albumFolder: null,
      },
    });
    const tree = screen(page).getByTestId("plan-tree");
    await tree.locator('[data-tree-folder="2024-06"]').waitFor();
    expect(await tree.locator('[data-tree-folder="2024"]').textContent()).toContain("3");
    await expect.poll(() => screen(page).getByTestId("preview-counts").textContent()).toBe("3 files · 0 videos");
    await shot(page, "export-preview");

    // A dry run writes nothing.
    await screen(page).getByRole("button", { name: "Run safety check" }).click();
    await feedback(page, "Dry run complete: would process 3 path(s). No files were copied or moved.").waitFor();
    expect(existsSync(target)).toBe(false);

    await screen(page).getByRole("button", { name: "Start export" }).click();
    await feedback(page, "Applied: 3 file operation(s). Use Undo in Settings if needed.").waitFor();
    const outcome = screen(page).getByRole("region", { name: "Export complete" });
    await outcome.getByText("3 files copied").waitFor();
    await outcome.getByText("0 skipped (collision rule)").waitFor();
    const copies = library.burst.map((path) => join(target, "2024", "2024-06", path.split("/").at(-1)!));
    for (const [i, copy] of copies.entries()) expect(readFileSync(copy)).toEqual(readFileSync(library.burst[i]));
    await shot(page, "export-done");

    // Again with the skip rule: every target is there, so nothing is copied.
    await screen(page).getByRole("button", { name: /^Skip/ }).click();
    await screen(page).getByRole("button", { name: "Start export" }).click();
    await outcome.getByText("0 files copied").waitFor();
    await outcome.getByText("3 skipped (collision rule)").waitFor();
    expect(argsOf(app, "apply_sort_plan_cmd").map((a) => [(a.req as { dryRun: boolean }).dryRun, (a.req as { collision: string }).collision])).toEqual([
      [true, "rename"],
      [false, "rename"],
      [false, "skip"],
    ]);

    // Undo from the activity screen, newest first, until the copies are gone.
    await showTab(page, "Activity");
    const activity = page.getByRole("region", { name: "Activity" }).first();
    const undoLast = activity.getByRole("button", { name: "Undo last action" });
    const undone = activity.locator('[data-entry-status="undone"]');
    // The second export copied nothing but is recorded too, so it is undone first.
    for (let i = 1; i <= 2; i += 1) {
      await expect.poll(() => undoLast.isEnabled()).toBe(true);
      await undoLast.click();
      await expect.poll(() => undone.count()).toBe(i);
    }
    await expect.poll(() => copies.some((copy) => existsSync(copy))).toBe(false);
    expect(await undoLast.isEnabled()).toBe(false);
    await shot(page, "export-undone");
  });

  it("tells what is missing before building, and what an empty range gives", async () => {
    const { page } = await openApp(suite.browser, suite.cores, { library: library.folder });
    await showTab(page, "Export");
    await screen(page).getByRole("button", { name: "Build preview tree" }).click();
    await feedback(page, "Choose a destination folder (Pick or paste a path) before building a plan.").waitFor();
    await buildDateRange(page, "1990-01-01", "1990-12-31", join(destination, "empty"));
    await feedback(page, /^Preview is empty: nothing matched the current criteria/).waitFor();
    expect(await screen(page).getByRole("button", { name: "Start export" }).isDisabled()).toBe(true);
  });

  it("saves a preset and loads it back", async () => {
    const { page } = await openApp(suite.browser, suite.cores, { library: library.folder });
    await showTab(page, "Export");
    await buildDateRange(page, "2023-01-01", "2023-12-31", join(destination, "preset"));
    await screen(page).getByRole("button", { name: "By exact date" }).click();
    await screen(page).getByRole("button", { name: "Save preset" }).click();
    await screen(page).getByRole("textbox", { name: "Name this export preset" }).fill("Spring 2023");
    await screen(page).getByRole("textbox", { name: "Name this export preset" }).press("Enter");
    await feedback(page, "Saved preset “Spring 2023”.").waitFor();
    await screen(page).getByRole("button", { name: "New export" }).click();
    await screen(page).getByRole("button", { name: "Load" }).click();
    await feedback(page, "Loaded preset “Spring 2023”.").waitFor();
    expect(await screen(page).getByLabel("From date").inputValue()).toBe("2023-01-01");
    expect(await screen(page).getByRole("button", { name: /^By exact date/ }).getAttribute("aria-pressed")).toBe("true");
  });

  it("writes XMP sidecars beside the exported copies, not the originals", async () => {
    const app = await openApp(suite.browser, suite.cores, { library: library.folder });
    const [item] = await app.client.invoke<{ id: number }[]>("get_media_filtered", {
      req: { offset: 0, limit: 1, sortBy: "name", ascending: true, filter: { capturedAfter: "2023-01-01", capturedBefore: "2023-12-31" } },
    });
    await app.client.invoke("add_sorvi_user_tag_cmd", { mediaId: item.id, tagValue: "Street & night" });
    await showTab(app.page, "Export");
    const target = join(destination, "xmp");
    await buildDateRange(app.page, "2023-01-01", "2023-12-31", target);
    await screen(app.page).getByLabel("Also write XMP sidecars (keywords)").check();
    await screen(app.page).getByRole("button", { name: "Start export" }).click();
    await screen(app.page).getByText("1 XMP files written").waitFor();
    const sidecar = join(target, "2023", "2023-03", "street.xmp");
    expect(readFileSync(sidecar, "utf8")).toContain("<rdf:li>Street &amp; night</rdf:li>");
    expect(existsSync(library.sharp.replace(/\.jpg$/, ".xmp"))).toBe(false);
    await showTab(app.page, "Activity");
    await app.page.getByRole("button", { name: "Undo last action" }).click();
    await expect.poll(() => existsSync(join(target, "2023", "2023-03", "street.jpg"))).toBe(false);
  });
});
