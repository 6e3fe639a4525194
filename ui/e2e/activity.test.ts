// The activity screen in Chromium against the real core: a recorded archive shown with
// its totals, downloaded as CSV, and undone so its files come back; a plan applied as a
// move shown as the move it was.

import { existsSync, readFileSync, rmSync } from "node:fs";
import { rm } from "node:fs/promises";
import { basename, join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openApp, shot, showTab } from "./harness/app";
import { digestsOf, makeCleanupLibrary, type CleanupLibrary } from "./harness/cleanup-library";
import { screensSuite } from "./harness/suite";

const suite = screensSuite();
let library: CleanupLibrary;

beforeAll(async () => {
  library = await makeCleanupLibrary();
});

afterAll(async () => {
  if (library) expect(digestsOf(library.folder)).toEqual(library.digests);
  if (library) await rm(library.folder, { recursive: true, force: true });
});

describe("the activity screen", () => {
  it("lists an archive run with its totals, downloads the list, and its undo brings the files back", async () => {
    const app = await openApp(suite.browser, suite.cores, { library: library.folder });
    const moved = library.blurry;
    await app.client.invoke("archive_media_paths", { paths: moved, archiveParent: null });
    expect(moved.some((path) => existsSync(path))).toBe(false);

    await app.page.reload();
    await showTab(app.page, "Activity");
    const screen = app.page.getByRole("region", { name: "Activity" }).first();
    const entry = screen.getByRole("button", { name: /Cleanup archived/ });
    await entry.waitFor();
    expect(await entry.textContent()).toContain("2 files moved to archive · originals untouched");
    expect(await entry.getAttribute("data-entry-status")).toBe("undo_available");
    expect(await screen.getByTestId("safety-body").textContent()).toBe(
      "Original files touched by Sorvi: 0 deleted, 0 modified. 2 moved to archive, 0 moved to other folders, 0 copied.",
    );
    // The stamp the core wrote a moment ago reads as a moment ago, whatever the zone.
    expect(await entry.textContent()).toContain("Just now");
    await shot(app.page, "activity-archive");

    const [download] = await Promise.all([app.page.waitForEvent("download"), screen.getByRole("button", { name: "Export CSV" }).click()]);
    expect(download.suggestedFilename()).toMatch(/^sorvi-activity-manifests-\d{4}-\d{2}-\d{2}\.csv$/);
    const csv = readFileSync((await download.path())!, "utf8").split("\n");
    expect(csv[0]).toBe("id,createdAt,action,fileCount,canUndo,undone");
    expect(csv[1]).toMatch(/^"[0-9a-f-]{36}","\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}","archive","2","true","false"$/);

    await screen.getByRole("button", { name: "Undo last action" }).click();
    // Undone, the run says what its undo did, and its files leave the totals.
    const undone = screen.getByRole("button", { name: /Cleanup undone/ });
    await expect.poll(() => undone.getAttribute("data-entry-status")).toBe("undone");
    expect(await undone.textContent()).toContain("2 files put back from the archive");
    expect(await screen.getByTestId("safety-body").textContent()).toBe(
      "Original files touched by Sorvi: 0 deleted, 0 modified. 0 moved to archive, 0 moved to other folders, 0 copied.",
    );
    for (const path of moved) expect([basename(path), existsSync(path)]).toEqual([basename(path), true]);
    expect(await screen.getByRole("button", { name: "Undo last action" }).isDisabled()).toBe(true);
    await shot(app.page, "activity-archive-undone");
    // The files are catalogued again.
    const back = await app.client.invoke<{ fileName: string }[]>("get_media_filtered", {
      req: { offset: 0, limit: 50, sortBy: "name", ascending: true, filter: { maxBlur: 3 } },
    });
    expect(back.map((item) => item.fileName)).toEqual(expect.arrayContaining(moved.map((path) => basename(path))));
  });

  // A plan applied as a move into an ordinary folder read "Cleanup archived · 1 file
  // moved to archive", and the safety center counted it as moved to archive.
  it("shows a plan applied as a move as a move, and its undo puts the file back", async () => {
    const app = await openApp(suite.browser, suite.cores, { library: library.folder });
    const target = join(library.folder, "sorted", basename(library.sharp));
    const entries = [{ fromPath: library.sharp, toPath: target, action: "move" }];
    await app.client.invoke("apply_sort_plan_cmd", { req: { entries, dryRun: false, collision: null } });
    expect(existsSync(target)).toBe(true);

    await app.page.reload();
    await showTab(app.page, "Activity");
    const screen = app.page.getByRole("region", { name: "Activity" }).first();
    const entry = screen.getByRole("button", { name: /Files moved/ });
    await entry.waitFor();
    expect(await entry.textContent()).toContain("1 file moved to a new folder · nothing deleted");
    expect(await screen.getByRole("button", { name: /Cleanup archived/ }).count()).toBe(0);
    expect(await screen.getByTestId("safety-body").textContent()).toBe(
      "Original files touched by Sorvi: 0 deleted, 0 modified. 0 moved to archive, 1 moved to other folders, 0 copied.",
    );
    await shot(app.page, "activity-move");

    await screen.getByRole("button", { name: "Undo last action" }).click();
    const undone = screen.getByRole("button", { name: /Move undone/ });
    await expect.poll(() => undone.getAttribute("data-entry-status")).toBe("undone");
    expect(await undone.textContent()).toContain("1 file moved back");
    expect(existsSync(library.sharp)).toBe(true);
    rmSync(join(library.folder, "sorted"), { recursive: true });
  });
});
