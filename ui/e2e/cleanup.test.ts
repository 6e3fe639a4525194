// The clean-up screen in Chromium against the real core, on a library with three
// identical copies of a photo, a burst and blurry photos. Every flow that moves files
// undoes it again, and the originals are checked byte for byte at the end.

import { execFileSync } from "node:child_process";
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { basename, join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { argsOf, openApp, shot, showTab, type App } from "./harness/app";
import { digestsOf, makeCleanupLibrary, type CleanupLibrary } from "./harness/cleanup-library";
import { screensSuite } from "./harness/suite";

const suite = screensSuite();
let library: CleanupLibrary;
let keepers: string;

beforeAll(async () => {
  library = await makeCleanupLibrary();
  keepers = await mkdtemp(join(tmpdir(), "sorvi-e2e-keepers-"));
});

afterAll(async () => {
  if (library) expect(digestsOf(library.folder)).toEqual(library.digests);
  for (const folder of [library?.folder, keepers]) if (folder) await rm(folder, { recursive: true, force: true });
});

// Confirmations are answered yes; the headless dialogs print what they asked.
async function openCleanup(prepare?: (dataDir: string) => void): Promise<App> {
  const app = await openApp(suite.browser, suite.cores, {
    library: library.folder,
    env: { SORVI_HEADLESS_CONFIRM: "yes" },
    prepare: prepare ? (core) => prepare(core.dataDir) : undefined,
  });
  await showTab(app.page, "Cleanup");
  return app;
}

const page$ = (page: Page) => page.getByRole("region", { name: "Cleanup" }).first();
const questions = (app: App) => app.core.output().filter((line) => line.startsWith("[sorvi dialog] "));

function archivedFiles(dataDir: string): string[] {
  const root = join(dataDir, "Sorvi_Archive");
  if (!existsSync(root)) return [];
  return readdirSync(root).flatMap((run) => readdirSync(join(root, run)));
}

// Undoes recorded operations from the activity screen until none is left to undo. Every
// caller moved or copied files first, but the page lists that operation (and lets the
// button undo) only once its refresh after the move has ended, which on a busy machine
// may come after the screen is shown.
async function undoEverything(page: Page): Promise<void> {
  await showTab(page, "Activity");
  const screen = page.getByRole("region", { name: "Activity" }).first();
  const undo = screen.getByRole("button", { name: "Undo last action" });
  const undone = screen.locator('[data-entry-status="undone"]');
  await expect.poll(() => undo.isEnabled()).toBe(true);
  while (await undo.isEnabled()) {
    const before = await undone.count();
    await undo.click();
    await expect.poll(() => undone.count()).toBe(before + 1);
  }
}

describe("the clean-up screen", () => {
  it("reviews blurry photos one at a time, keeping one and archiving one that undo brings back", async () => {
    const app = await openCleanup();
    const { page } = app;
    await page$(page).getByRole("article", { name: "Blurry photos" }).getByRole("button", { name: "Review" }).click();
    const flow = page.getByRole("dialog", { name: "Blurry photos" });
    await flow.getByText("1 of 2 in queue").waitFor();
    expect(argsOf(app, "get_media_filtered").at(-1)).toEqual({
      req: { offset: 0, limit: 800, sortBy: "blur", ascending: true, filter: { mediaType: "photo", maxBlur: 3, isProtected: false } },
    });
    const first = (await flow.getByRole("heading", { level: 3 }).textContent()) ?? "";
    await flow.getByRole("button", { name: "Keep in library" }).click();
    await flow.getByText("Kept in library this session: 1 · Archived this session: 0").waitFor();
    await flow.getByText("1 of 1 in queue").waitFor();
    const second = (await flow.getByRole("heading", { level: 3 }).textContent()) ?? "";
    expect([first, second].sort()).toEqual(library.blurry.map((p) => basename(p)).sort());
    await shot(page, "cleanup-blurry-flow");

    await flow.getByRole("button", { name: "Move to archive" }).click();
    await flow.getByText("No blurry candidates match this filter. Great news.").waitFor();
    await flow.getByText("Kept in library this session: 1 · Archived this session: 1").waitFor();
    expect(questions(app).at(-1)).toContain(
      "Move this file out of its folder into Sorvi_Archive (under app data)? You can undo from Activity. -> yes",
    );
    const archived = library.blurry.find((p) => basename(p) === second)!;
    expect(existsSync(archived)).toBe(false);
    expect(archivedFiles(app.core.dataDir)).toEqual([second]);

    await flow.getByRole("button", { name: "Close" }).click();
    await expect.poll(() => argsOf(app, "record_recipe_run_cmd")).toEqual([
      { recipeId: "cleanup_blurry", ok: true, detail: '{"kept":1,"archived":1}', affectedCount: 1 },
    ]);
    expect(argsOf(app, "cleanup_progress_increment")).toEqual([
      { category: "blurry", reviewedDelta: 1, archivedDelta: 0 },
      { category: "blurry", reviewedDelta: 1, archivedDelta: 1 },
    ]);
    await undoEverything(page);
    await expect.poll(() => existsSync(archived)).toBe(true);
  });

  it("offers a scan when the library is empty", async () => {
    const { page } = await openApp(suite.browser, suite.cores);
    await showTab(page, "Cleanup");
    await page.getByText("No cleanup suggestions yet").waitFor();
    await page.getByRole("button", { name: "Scan library" }).waitFor();
  });

  it("runs the clean-up scan on duplicates and a burst, and keeping the recommended copy moves the others aside", async () => {
    const app = await openCleanup();
    const { page } = app;
    await page$(page).getByRole("button", { name: "Run cleanup scan" }).click();
    const walk = page.getByRole("region", { name: "Safest place to start" });
    await walk.getByText("Group 1 of 1").waitFor();
    expect(argsOf(app, "get_duplicate_groups").at(-1)).toEqual({ nearThreshold: 10 });
    const exactCard = page$(page).getByRole("group", { name: "Exact copies" });
    expect(await exactCard.textContent()).toContain("1");
    expect(await page$(page).getByRole("group", { name: "Burst sequences" }).textContent()).toMatch(/[1-9]/);
    await shot(page, "cleanup-scanned");

    await walk.getByRole("button", { name: "Keep recommended" }).click();
    await expect.poll(() => library.exact.filter((p) => existsSync(p)).length).toBe(1);
    expect(questions(app).at(-1)).toContain(
      "Move 2 files to Sorvi_Archive (under app data)? The library index will update. -> yes",
    );
    expect(archivedFiles(app.core.dataDir)).toHaveLength(2);
    await expect.poll(() => argsOf(app, "cleanup_progress_increment")).toEqual([{ category: "exact", reviewedDelta: 1, archivedDelta: 2 }]);
    // The counts drop: no exact copy is left to review.
    await expect.poll(() => exactCard.textContent()).toMatch(/^Exact copies0/);
    await undoEverything(page);
    await expect.poll(() => library.exact.every((p) => existsSync(p))).toBe(true);
  });

  it("keeps the keeper chosen in the comparison through a new analysis, and never moves a favourite", async () => {
    const app = await openCleanup();
    const { page } = app;
    await page$(page).getByRole("button", { name: "Review queue", exact: true }).click();
    const review = page.getByRole("dialog", { name: "Duplicate review" });
    await review.getByRole("button", { name: "Find duplicates" }).click();
    const group = () => review.getByRole("article", { name: "Exact duplicate" });
    await group().getByRole("button", { name: "Compare keeper vs next" }).click();
    const comparator = page.getByRole("dialog", { name: "Side-by-side comparison" });
    // The right side is the first item other than the suggested keeper.
    const right = comparator.locator('[role="button"][aria-pressed]').nth(1);
    const chosen = (await right.getAttribute("aria-label"))!;
    await right.click();
    await comparator.getByRole("button", { name: "Save change" }).click();
    await comparator.waitFor({ state: "detached" });
    await group().locator(`[data-item-card="${chosen}"]`).getByRole("button", { name: "Selected keeper" }).waitFor();

    // One of the other copies becomes a favourite; a new analysis sees it and keeps
    // the user's choice of keeper.
    const favourite = library.exact.find((p) => basename(p) !== chosen)!;
    execFileSync("sqlite3", [join(app.core.dataDir, "sorvi.db"), `UPDATE media_items SET is_protected = 1 WHERE file_path = '${favourite}'`]);
    const runs = argsOf(app, "get_duplicate_groups").length;
    await review.getByRole("button", { name: "Find duplicates" }).click();
    await expect.poll(() => argsOf(app, "get_duplicate_groups").length).toBe(runs + 1);
    await review.getByRole("button", { name: "Find duplicates" }).waitFor();
    await group().locator(`[data-item-card="${chosen}"]`).getByRole("button", { name: "Selected keeper" }).waitFor();

    await group().getByRole("button", { name: "Move extras to archive" }).click();
    await expect.poll(() => archivedFiles(app.core.dataDir).length).toBe(1);
    expect(existsSync(library.exact.find((p) => basename(p) === chosen)!)).toBe(true);
    expect(existsSync(favourite)).toBe(true);
    expect(questions(app).at(-1)).toContain(`Move 1 file to Sorvi_Archive (under app data)? The library index will update. 1 favorite stays in place: ${basename(favourite)}. -> yes`);
    await review.getByRole("button", { name: "Close" }).click();
    await undoEverything(page);
    await expect.poll(() => library.exact.every((p) => existsSync(p))).toBe(true);
  });

  it("copies the reviewed keepers to a folder", async () => {
    const app = await openCleanup();
    const { page } = app;
    await page$(page).getByRole("button", { name: "Review queue", exact: true }).click();
    const review = page.getByRole("dialog", { name: "Duplicate review" });
    await review.getByRole("button", { name: "Save all selected keepers" }).waitFor();
    await review.getByRole("button", { name: "Find duplicates" }).click();
    await review.getByRole("article", { name: "Exact duplicate" }).waitFor();
    await review.getByRole("button", { name: "Save all selected keepers" }).click();
    await review.getByText("Pick a destination folder before saving reviewed keepers.").waitFor();
    await review.getByRole("textbox", { name: "Destination folder for keepers" }).fill(`${keepers}/`);
    await review.getByRole("button", { name: "Save all selected keepers" }).click();
    await review.getByText(new RegExp(`^Saved \\d+ reviewed keepers? to ${keepers}/\\.$`)).waitFor();
    const saved = readdirSync(keepers);
    expect(saved.length).toBeGreaterThan(0);
    for (const name of saved) {
      const original = [...library.exact, ...library.burst].find((p) => basename(p) === name)!;
      expect(readFileSync(join(keepers, name))).toEqual(readFileSync(original));
    }
    await review.getByRole("button", { name: "Close" }).click();
    await undoEverything(page);
    await expect.poll(() => readdirSync(keepers)).toEqual([]);
  });
});
