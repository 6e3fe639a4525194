// The export screen in Chromium against the real core: a date-range export previewed,
// checked by a dry run, copied, copied again under the skip rule, and undone; the
// originals never change.

import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, readdirSync } from "node:fs";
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

    await feedback(page, "Preview ready: 3 file operations. Dry run validates the export before you copy anything.").waitFor();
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
    await feedback(page, "Dry run complete: would process 3 paths. No files were copied or moved.").waitFor();
    expect(existsSync(target)).toBe(false);

    await screen(page).getByRole("button", { name: "Start export" }).click();
    await feedback(page, "Applied: 3 file operations. Use Undo in Activity if needed.").waitFor();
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
    await screen(app.page).getByText("1 XMP file written").waitFor();
    const sidecar = join(target, "2023", "2023-03", "street.xmp");
    expect(readFileSync(sidecar, "utf8")).toContain("<rdf:li>Street &amp; night</rdf:li>");
    expect(existsSync(library.sharp.replace(/\.jpg$/, ".xmp"))).toBe(false);
    await showTab(app.page, "Activity");
    await app.page.getByRole("button", { name: "Undo last action" }).click();
    await expect.poll(() => existsSync(join(target, "2023", "2023-03", "street.jpg"))).toBe(false);
  });

  // A .jpg and a .png of one stem got one sidecar between them: the second copy none.
  it("gives each exported copy its own sidecar when two share a stem", async () => {
    const pair = await mkdtemp(join(tmpdir(), "sorvi-e2e-pair-"));
    for (const [name, fill] of [["dunes.jpg", "xc:khaki"], ["dunes.png", "xc:sienna"]]) {
      execFileSync("convert", ["-size", "64x48", fill, join(pair, name)]);
      execFileSync("exiftool", ["-q", "-overwrite_original", "-DateTimeOriginal=2020:07:04 18:00:00", join(pair, name)]);
    }
    try {
      const app = await openApp(suite.browser, suite.cores, { library: pair });
      const items = await app.client.invoke<{ id: number; fileName: string }[]>("get_media_filtered", {
        req: { offset: 0, limit: 10, sortBy: "name", ascending: true, filter: {} },
      });
      for (const item of items) await app.client.invoke("add_sorvi_user_tag_cmd", { mediaId: item.id, tagValue: `from ${item.fileName}` });
      await showTab(app.page, "Export");
      const target = join(destination, "pair");
      await buildDateRange(app.page, "2020-01-01", "2020-12-31", target);
      await screen(app.page).getByLabel("Also write XMP sidecars (keywords)").check();
      await screen(app.page).getByRole("button", { name: "Start export" }).click();
      await screen(app.page).getByText("2 XMP files written").waitFor();
      // The copy placed first takes dunes.xmp, the other its whole name and ".xmp".
      const folder = join(target, "2020", "2020-07");
      const files = readdirSync(folder).sort();
      const second = files.find((name) => name.endsWith(".jpg.xmp") || name.endsWith(".png.xmp"));
      expect(second).toBeDefined();
      const first = second === "dunes.jpg.xmp" ? "dunes.png" : "dunes.jpg";
      expect(files).toEqual(["dunes.jpg", second, "dunes.png", "dunes.xmp"].sort());
      expect(readFileSync(join(folder, second!), "utf8")).toContain(`<rdf:li>from ${second!.slice(0, -4)}</rdf:li>`);
      expect(readFileSync(join(folder, "dunes.xmp"), "utf8")).toContain(`<rdf:li>from ${first}</rdf:li>`);
    } finally {
      await rm(pair, { recursive: true, force: true });
    }
  });

  // The preview listed two IMG_0001.jpg that the export wrote as IMG_0001.jpg and
  // IMG_0001_1.jpg, and an overwrite run counted the files it moved aside as copies.
  it("previews the names the files get, and counts the files an overwrite moved aside apart", async () => {
    const twins = await mkdtemp(join(tmpdir(), "sorvi-e2e-twins-"));
    for (const [folder, fill] of [["a", "xc:teal"], ["b", "xc:tomato"]]) {
      mkdirSync(join(twins, folder));
      const photo = join(twins, folder, "IMG_0001.jpg");
      execFileSync("convert", ["-size", "64x48", fill, photo]);
      execFileSync("exiftool", ["-q", "-overwrite_original", "-DateTimeOriginal=2021:05:09 10:00:00", photo]);
    }
    try {
      const { page } = await openApp(suite.browser, suite.cores, { library: twins });
      await showTab(page, "Export");
      const field = screen(page).getByRole("textbox", { name: "Choose destination" });
      expect(await field.getAttribute("placeholder")).toMatch(/^\/media\//);
      const target = join(destination, "twins");
      await buildDateRange(page, "2021-01-01", "2021-12-31", target);
      const tree = screen(page).getByTestId("plan-tree");
      await tree.getByText("IMG_0001_1.jpg", { exact: true }).waitFor();
      expect(await tree.getByText("IMG_0001.jpg", { exact: true }).count()).toBe(1);
      await shot(page, "export-preview-names");

      await screen(page).getByRole("button", { name: "Start export" }).click();
      const outcome = screen(page).getByRole("region", { name: "Export complete" });
      await outcome.getByText("2 files copied").waitFor();
      expect(readdirSync(join(target, "2021", "2021-05")).sort()).toEqual(["IMG_0001.jpg", "IMG_0001_1.jpg"]);

      await screen(page).getByRole("button", { name: /^Overwrite/ }).click();
      await screen(page).getByRole("button", { name: "Start export" }).click();
      await feedback(page, "Applied: 4 file operations. Use Undo in Activity if needed.").waitFor();
      await outcome.getByText("2 files copied").waitFor();
      await outcome.getByText("0 skipped (collision rule)").waitFor();
      await outcome.getByText("2 files that stood in the way were moved to the archive; Undo in Activity puts them back.").waitFor();
      await shot(page, "export-overwrite");
      expect(readdirSync(join(target, "2021", "2021-05")).sort()).toEqual(["IMG_0001.jpg", "IMG_0001_1.jpg"]);

      // Activity showed this export as "Cleanup archived · 4 files moved to archive", and
      // the safety center counted its copies as moved to archive.
      await showTab(page, "Activity");
      const activity = page.getByRole("region", { name: "Activity" }).first();
      const entries = activity.getByRole("button", { name: /Export completed/ });
      await expect.poll(() => entries.count()).toBe(2);
      expect(await entries.first().textContent()).toContain("2 files copied · originals unchanged · 2 files in the way moved to archive");
      expect(await activity.getByRole("button", { name: /Cleanup archived/ }).count()).toBe(0);
      expect(await activity.getByTestId("safety-body").textContent()).toBe(
        "Original files touched by Sorvi: 0 deleted, 0 modified. 2 moved to archive, 0 moved to other folders, 4 copied.",
      );
      const detail = activity.getByTestId("activity-detail");
      await expect.poll(() => detail.textContent()).toContain("Moved aside2");
      await shot(page, "activity-export-overwrite");
      // Its undo puts the files it moved aside back in their places.
      const first = readdirSync(join(target, "2021", "2021-05")).map((name) => readFileSync(join(target, "2021", "2021-05", name)));
      await activity.getByRole("button", { name: "Undo last action" }).click();
      await expect.poll(() => activity.locator('[data-entry-status="undone"]').count()).toBe(1);
      expect(readdirSync(join(target, "2021", "2021-05")).sort()).toEqual(["IMG_0001.jpg", "IMG_0001_1.jpg"]);
      expect(readdirSync(join(target, "2021", "2021-05")).map((name) => readFileSync(join(target, "2021", "2021-05", name)))).toEqual(first);
    } finally {
      await rm(twins, { recursive: true, force: true });
    }
  });
});
