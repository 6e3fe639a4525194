// The home and library screens in Chromium against the real core, on a generated
// library scanned before the page opens.

import { basename } from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { argsOf, findTile, gridTile, openApp, shot, showTab, type App } from "./harness/app";
import { untilQuiet } from "./harness/quiet-page";
import { addFolderRows, addGeneratedRows } from "./harness/catalogue";
import { jumpTo } from "./harness/grid-speed";
import { runSql } from "./harness/people";
import { screensSuite } from "./harness/suite";

const suite = screensSuite();


// The file names of the grid's tiles, in the order shown.
async function tileNames(page: Page): Promise<string[]> {
  return page.locator("[data-media-id]").evaluateAll((tiles) => tiles.map((t) => t.querySelector("button")?.getAttribute("aria-label") ?? ""));
}

// What `read` finds from the top of the library to its end: the grid draws only what
// is near the visible part, so the list scrolls down step by step.
async function readWhileScrolling(page: Page, read: () => Promise<string[]>): Promise<string[]> {
  const seen: string[] = [];
  const scroller = page.getByTestId("library-scroll");
  await scroller.evaluate((el) => el.scrollTo(0, 0));
  for (let step = 0; step < 40; step += 1) {
    for (const text of await read()) if (!seen.includes(text)) seen.push(text);
    const atEnd = await scroller.evaluate((el) => {
      el.scrollBy(0, el.clientHeight / 2);
      return el.scrollTop + el.clientHeight >= el.scrollHeight - 1;
    });
    await page.waitForTimeout(50);
    if (atEnd && step > 0) break;
  }
  return seen;
}

async function openLibrary(options: Parameters<typeof openApp>[2] = {}): Promise<App> {
  const app = await openApp(suite.browser, suite.cores, { library: suite.library.folder, ...options });
  await showTab(app.page, "Library");
  await gridTile(app.page, "sunset.jpg").waitFor();
  return app;
}

// What the grid asked the core for: the scopes whose months it laid out, and the pages
// it read in the order it asked.
type Scope = { filter: Record<string, unknown>; folder?: string };
type PageQuery = { month: string; sortBy: string; ascending: boolean; scope: Scope };
const scopes = (app: App) => argsOf(app, "get_media_months").map((args) => args.req as Scope);
const pages = (app: App) => argsOf(app, "get_media_month_page").map((args) => args.req as PageQuery);
// The newest scope, for checks made once every earlier reload has answered: one started
// by opening the screen can still be asking when a change is made.
const lastScope = (app: App) => scopes(app).at(-1)!;

describe("the home screen", () => {
  it("shows the library's figures, its health and the enrichment card", async () => {
    const { page } = await openApp(suite.browser, suite.cores, { library: suite.library.folder });
    const found = page.getByRole("group", { name: "Photos & videos found" });
    await expect.poll(() => found.textContent()).toContain(String(suite.library.count));
    await page.getByTestId("health-score").filter({ hasText: /^\d+$/ }).waitFor();
    const card = page.getByRole("region", { name: "Add context" });
    for (const name of ["All steps", "Identify places", "People & faces", "Scenes & moments"]) {
      expect([name, await card.getByRole("button", { name }).isEnabled()]).toEqual([name, true]);
    }
    expect(await page.getByRole("region", { name: "Add your first folder" }).count()).toBe(0);
    await shot(page, "home-library");
  });

  it("disables the steps whose settings are off and explains why", async () => {
    const { page } = await openApp(suite.browser, suite.cores, { library: suite.library.folder, settings: { faceGroupingEnabled: false, sceneAnalysisEnabled: false } });
    const card = page.getByRole("region", { name: "Add context" });
    const people = card.getByRole("button", { name: "People & faces" });
    await people.waitFor();
    expect(await people.isDisabled()).toBe(true);
    expect(await people.getAttribute("title")).toBe("Turn on Face grouping and Local photo scanning in Settings.");
    expect(await card.getByRole("button", { name: "Scenes & moments" }).isDisabled()).toBe(true);
    expect(await card.getByRole("button", { name: "Identify places" }).isEnabled()).toBe(true);
    await shot(page, "home-settings-off");
  });

  it("invites the first folder on an empty library", async () => {
    const { page } = await openApp(suite.browser, suite.cores);
    await page.getByRole("region", { name: "Add your first folder" }).getByRole("button", { name: "Import folder" }).waitFor();
    expect(await page.getByRole("region", { name: "Add context" }).count()).toBe(0);
    expect(await page.getByTestId("inbox-placeholder").count()).toBe(4);
    await shot(page, "home-empty");
  });
});

describe("the library screen", () => {
  it("groups the grid by month, newest first, with undated items last", async () => {
    const { page, client } = await openLibrary();
    await shot(page, "library-grid");
    // Files without a capture date are dated by the scan; the catalogue lets a row have
    // none, and the grid puts such rows last.
    const rows = await client.invoke<{ id: number; fileName: string; capturedAt: string | null }[]>("get_media_filtered", {
      req: { offset: 0, limit: 50, sortBy: "captured_at", ascending: false, filter: {} },
    });
    const months = [...new Set(rows.map((r) => (r.capturedAt ?? "").slice(0, 7)))].map((key) =>
      new Date(`${key}-15T12:00:00Z`).toLocaleDateString("en-US", { month: "long", year: "numeric", timeZone: "UTC" }),
    );
    // A pass that scrolled past rows not yet drawn is read again.
    await expect.poll(() => readWhileScrolling(page, () => page.locator("h3").allTextContents())).toEqual(months);
    expect(months.slice(-4)).toEqual(["May 2024", "January 2024", "July 2023", "March 2022"]);
  });

  // At 1440 × 900 the header, the figures and the filters pushed the grid down to one row.
  it("shows the first three rows of thumbnails without scrolling", async () => {
    const { page } = await openLibrary();
    const tile = (await page.locator("[data-media-id]").first().boundingBox())!;
    const viewport = page.viewportSize()!;
    expect(viewport).toEqual({ width: 1440, height: 900 });
    const gap = 12;
    expect(tile.y + 3 * tile.height + 2 * gap).toBeLessThanOrEqual(viewport.height);
    for (const name of ["Add folder", "Scan library", "Select for export", "More filters", "Everything", "Favorites"]) {
      expect([name, await page.getByRole("button", { name, exact: true }).isVisible()]).toEqual([name, true]);
    }
    await shot(page, "library-first-view");
  });

  // A short scan's "scan-done" can arrive before start_scan answers; the "Starting scan…"
  // placeholder then stayed, with Scan library disabled until a reload.
  it("leaves no job banner behind after rescans that end at once", async () => {
    const { page } = await openLibrary();
    const scan = page.getByRole("button", { name: "Scan library" });
    for (let i = 0; i < 3; i += 1) {
      await expect.poll(() => scan.isEnabled()).toBe(true);
      await scan.click();
      await expect.poll(() => page.getByRole("status").filter({ hasText: /Starting scan|Scanning/ }).count()).toBe(0);
    }
    await expect.poll(() => scan.isEnabled()).toBe(true);
  });

  it("sorts by the option chosen", async () => {
    const app = await openLibrary();
    const sort = app.page.getByRole("combobox", { name: "Sort" });
    await sort.selectOption({ label: "Oldest first" });
    await expect.poll(() => pages(app)).toContainEqual(expect.objectContaining({ sortBy: "captured_at", ascending: true }));
    expect(await sort.locator("option:checked").textContent()).toBe("Oldest first");
    // The months follow: the oldest at the top, the undated items still last.
    await expect.poll(async () => (await readWhileScrolling(app.page, () => app.page.locator("h3").allTextContents())).slice(0, 4)).toEqual([
      "March 2022",
      "July 2023",
      "January 2024",
      "May 2024",
    ]);
    await sort.selectOption({ label: "Name A–Z" });
    await expect.poll(() => pages(app)).toContainEqual(expect.objectContaining({ sortBy: "name", ascending: true }));
    await expect.poll(async () => (await tileNames(app.page)).filter((n) => n.endsWith(".jpg") && n.startsWith("b")).length).toBe(1);
  });

  it("filters with quick chips and resets with the active one", async () => {
    const app = await openLibrary();
    const { page } = app;
    const chips = page.getByRole("button", { name: "Videos", exact: true });
    await chips.click();
    await expect.poll(() => tileNames(page)).toEqual(["clip.mp4"]);
    await expect.poll(() => scopes(app).map((scope) => scope.filter)).toContainEqual(expect.objectContaining({ mediaType: "video" }));
    expect(await chips.getAttribute("aria-pressed")).toBe("true");
    await page.getByRole("status").filter({ hasText: "Videos only" }).waitFor();
    await shot(page, "library-chip-videos");
    await chips.click();
    await gridTile(page, "sunset.jpg").waitFor();
    await expect.poll(() => lastScope(app).filter).toEqual({ excludeCaptureKinds: ["screenshot", "document", "reference"] });
  });

  it("applies the smart filters and shows what they do", async () => {
    const app = await openLibrary();
    const { page } = app;
    await page.getByRole("button", { name: "More filters" }).click();
    const panel = page.getByRole("region", { name: "Smart filters" });
    await panel.getByLabel("Type").selectOption({ label: "Photos" });
    await shot(page, "library-smart-filters");
    await panel.getByRole("button", { name: "Apply" }).click();
    await page.getByRole("status").filter({ hasText: "Photos only · Hiding screenshots, scans & reference" }).waitFor();
    await expect.poll(() => lastScope(app).filter).toEqual({ mediaType: "photo", excludeCaptureKinds: ["screenshot", "document", "reference"] });
    await expect.poll(() => tileNames(page)).not.toContain("clip.mp4");
    await page.getByRole("button", { name: "Reset filters" }).click();
    await gridTile(page, "clip.mp4").waitFor();
  });

  it("offers place and tag suggestions in the smart filters", async () => {
    const app = await openLibrary();
    const { page, client } = app;
    const [first] = await client.invoke<{ id: number }[]>("get_media_filtered", {
      req: { offset: 0, limit: 1, sortBy: "name", ascending: true, filter: {} },
    });
    await client.invoke("add_sorvi_user_tag_cmd", { mediaId: first.id, tagValue: "Birthday party" });
    await page.getByRole("button", { name: "More filters" }).click();
    const panel = page.getByRole("region", { name: "Smart filters" });
    const tag = panel.getByRole("combobox", { name: "Your tags (exact match)" });
    await tag.fill("Birth");
    await panel.getByRole("option", { name: "Birthday party" }).click();
    expect(await tag.inputValue()).toBe("Birthday party");
    await panel.getByRole("button", { name: "Apply" }).click();
    await expect.poll(() => tileNames(page)).toHaveLength(1);
    expect(lastScope(app).filter).toMatchObject({ userTag: "Birthday party" });
  });

  it("shows folders by their first level and opens one", async () => {
    const { page } = await openLibrary();
    await page.getByRole("button", { name: "Folders", exact: true }).click();
    const root = basename(suite.library.folder);
    const labels = [`${root} / 2023`, `${root} / 2024`, `${root} / loose.jpg`, `${root} / undated.jpg`];
    for (const label of labels) await page.getByRole("button", { name: label, exact: true }).waitFor();
    await shot(page, "library-folders");
    await page.getByRole("button", { name: `${root} / 2024`, exact: true }).click();
    await page.getByRole("heading", { name: `${root} / 2024` }).waitFor();
    await gridTile(page, "beach.jpg").waitFor();
    await expect.poll(async () => (await readWhileScrolling(page, () => tileNames(page))).sort()).toEqual(["beach.jpg", "clip.mp4", "forest.jpg", "sunset.jpg"]);
  });

  it("draws only the folders and stacks near the view of a library of hundreds", async () => {
    const root = suite.library.folder;
    const app = await openLibrary({ prepare: (core) => addFolderRows(core.dataDir, root, 400) });
    const { page } = app;
    const scroller = page.getByTestId("library-scroll");
    const toEnd = () => scroller.evaluate(async (el) => {
      while (el.scrollTop + el.clientHeight < el.scrollHeight - 1) {
        el.scrollBy(0, el.clientHeight);
        await new Promise((done) => requestAnimationFrame(done));
      }
    });
    await page.getByRole("button", { name: "Folders", exact: true }).click();
    const folder = (day: number) => page.getByRole("button", { name: `${basename(root)} / day-${String(day).padStart(4, "0")}`, exact: true });
    await folder(1).waitFor();
    expect(await page.locator("button[aria-label] .grid-rows-2").count()).toBeLessThan(100);
    // A jump to the end (the End key, the scroll bar dragged down) lands on the last
    // folders, drawn at once.
    await scroller.evaluate((el) => el.scrollTo(0, el.scrollHeight));
    await folder(400).waitFor();
    await folder(400).click();
    await gridTile(page, "copy_0400.jpg").waitFor();

    await page.getByRole("button", { name: "Stacks", exact: true }).click();
    const stacks = page.getByRole("region", { name: "Stacks" });
    const stack = stacks.locator("details");
    await stack.first().waitFor({ timeout: 60_000 });
    expect(await stack.count()).toBeLessThan(100);
    // A stack opened far down stays open when it leaves the page and comes back.
    await toEnd();
    await stack.last().locator("summary").click();
    await stack.last().locator("[data-media-id]").first().waitFor();
    const opened = await stack.last().locator("[data-media-id] button").first().getAttribute("aria-label");
    await scroller.evaluate((el) => el.scrollTo(0, 0));
    await expect.poll(() => stacks.locator("details[open]").count()).toBe(0);
    await toEnd();
    await expect.poll(() => page.locator("details[open] [data-media-id] button").first().getAttribute("aria-label")).toBe(opened);
  });

  it("asks for the duplicate groups' outline once for the stacks view, and not for the whole groups", async () => {
    const app = await openLibrary({ watchQuietness: true });
    // The home screen the app opens on finds the groups' outline by itself first.
    await untilQuiet(app.page);
    const before = argsOf(app, "get_duplicate_outline").length;
    await app.page.getByRole("button", { name: "Stacks", exact: true }).click();
    await app.page
      .getByRole("region", { name: "Stacks" })
      .or(app.page.getByText("No stacks yet — Sorvi is loading duplicate groups…"))
      .or(app.page.getByText("No stacks: Sorvi found no photos that look alike."))
      .waitFor();
    await untilQuiet(app.page); // a second request, had one been set off, is sent by now
    expect(argsOf(app, "get_duplicate_outline").slice(before)).toEqual([{ nearThreshold: 10 }]);
    expect(argsOf(app, "get_duplicate_groups")).toEqual([]);
    // A library without look-alikes says so once the groups are in, not that they load.
    await app.page.getByText("No stacks: Sorvi found no photos that look alike.").waitFor();
  });

  it("searches the library from the search field", async () => {
    const app = await openLibrary();
    const field = app.page.getByRole("searchbox");
    await field.fill("sunset");
    await field.press("Enter");
    await expect.poll(() => tileNames(app.page)).toEqual(["sunset.jpg"]);
    // The matches are a scope of the paged grid, counted by the core.
    const searched = argsOf(app, "get_media_months").map((args) => (args.req as { search?: { text: string } }).search?.text);
    expect(searched).toContain("sunset");

    // A search that finds nothing says so, not "add a folder", and leads back.
    await field.fill("zebra crossing at night");
    await field.press("Enter");
    const nothing = app.page.getByRole("region", { name: "Nothing matches" });
    await nothing.waitFor();
    expect(await app.page.getByText(/Add a folder, run a scan/).count()).toBe(0);
    await shot(app.page, "library-nothing-matches");
    await nothing.getByRole("button", { name: "Show all media" }).click();
    await gridTile(app.page, "sunset.jpg").waitFor();
    await gridTile(app.page, "harbour.jpg").waitFor();
    expect(await field.inputValue()).toBe("");
  });

  it("moves through the grid with the arrow keys and opens the viewer with Enter", async () => {
    const { page } = await openLibrary();
    const names = await tileNames(page);
    await gridTile(page, names[0]).click();
    const details = page.getByRole("complementary", { name: names[0] });
    await details.waitFor();
    await page.locator("body").press("ArrowRight");
    await page.locator("body").press("ArrowRight");
    await page.getByRole("complementary", { name: names[2] }).waitFor();
    await page.locator("body").press("ArrowLeft");
    await page.getByRole("complementary", { name: names[1] }).waitFor();
    await shot(page, "library-details");
    await page.locator("body").press("Enter");
    const viewer = page.getByRole("dialog", { name: names[1] });
    await viewer.waitFor();
    expect(await viewer.getByLabel("Place in the list").textContent()).toBe(`2 / ${suite.library.count}`);
    await page.locator("body").press("ArrowRight");
    await page.getByRole("dialog", { name: names[2] }).waitFor();
    await shot(page, "viewer-photo");
    await page.locator("body").press("Escape");
    await page.getByRole("dialog", { name: names[2] }).waitFor({ state: "detached" });
    // The arrows typed into a text field stay there.
    const field = page.getByRole("searchbox");
    await field.fill("abc");
    await field.press("ArrowLeft");
    await page.getByRole("complementary", { name: names[1] }).waitFor();
  });
});

// New photos arriving while the grid is scrolled down (a scan, the watcher) moved the
// rows in view away, and a page read before showed an item twice.
describe("the library grid while the library changes", () => {
  it("keeps the rows in view where they are and shows each item once", async () => {
    const app = await openApp(suite.browser, suite.cores, {
      library: suite.library.folder,
      prepare: (core) => addGeneratedRows(core.dataDir, 3000, 8 * 60),
    });
    const { page, core } = app;
    await showTab(page, "Library");
    await page.locator("[data-media-id] img").first().waitFor();
    expect((await jumpTo(page, "library-scroll", 0.5)).decoded).toBe(true);
    const scroller = page.getByTestId("library-scroll");
    // The tiles in view, each with its distance from the top of the view (a summary
    // shown over the screen moves the whole view, not what is in it).
    const inView = () =>
      scroller.evaluate((el) => {
        const view = el.getBoundingClientRect();
        return [...el.querySelectorAll("[data-media-id]")]
          .map((tile) => ({ id: tile.getAttribute("data-media-id")!, top: tile.getBoundingClientRect().top - view.top }))
          .filter((tile) => tile.top >= 0 && tile.top < view.height - 100);
      });
    const [anchor] = await inView();
    const before = Number((await page.getByText(/^[\d,]+ items$/).first().textContent())!.replace(/\D/g, ""));

    // 200 photos newer than all others, in a month of their own and in the newest one.
    runSql(
      core.dataDir,
      `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200)
       INSERT INTO media_items (file_path, file_name, media_type, captured_at, capture_kind, thumbnail_path)
       SELECT printf('/generated/new/%03d.jpg', i), printf('new_%03d.jpg', i), 'photo',
              printf('2030-0%d-01T10:%02d:00', 1 + i % 2, i % 60), 'camera',
              (SELECT thumbnail_path FROM media_items WHERE thumbnail_path IS NOT NULL LIMIT 1)
       FROM n;`,
    );
    // A scan started outside the page (its button would scroll the page up to itself):
    // the page reloads its list when the scan reports.
    await app.client.invoke("start_scan", { paths: [suite.library.folder], sessionId: "outside" });
    await page.getByText(`${(before + 200).toLocaleString("en-US")} items`, { exact: true }).waitFor();
    await expect.poll(async () => Math.abs(((await inView()).find((tile) => tile.id === anchor.id)?.top ?? -1e6) - anchor.top)).toBeLessThan(2);
    const shown = (await inView()).map((tile) => tile.id);
    expect(new Set(shown).size).toBe(shown.length);
    await scroller.evaluate((el) => el.scrollTo(0, 0));
    await gridTile(page, "new_059.jpg").waitFor();
  });

  // A month on screen that grew past a page of 100 kept showing its first rows, and the
  // new photo stayed a blank tile until the grid was scrolled.
  it("shows a new photo in a month on screen without a scroll", async () => {
    const month = (count: number, from: number, day: number) => `
      WITH RECURSIVE n(i) AS (SELECT ${from} UNION ALL SELECT i + 1 FROM n WHERE i < ${from + count - 1})
      INSERT INTO media_items (file_path, file_name, media_type, captured_at, capture_kind, thumbnail_path)
      SELECT printf('/generated/busy/%03d.jpg', i), printf('busy_%03d.jpg', i), 'photo',
             printf('2030-01-%02dT10:%02d:00', ${day}, i % 60), 'camera',
             (SELECT thumbnail_path FROM media_items WHERE thumbnail_path IS NOT NULL LIMIT 1)
      FROM n;`;
    const app = await openApp(suite.browser, suite.cores, {
      library: suite.library.folder,
      prepare: (core) => runSql(core.dataDir, month(100, 1, 10)),
    });
    const { page, core } = app;
    await showTab(page, "Library");
    await page.locator("[data-month-grid] h3", { hasText: "January 2030" }).waitFor();
    await page.locator("[data-media-id] img").first().waitFor();
    const before = Number((await page.getByText(/^[\d,]+ items$/).first().textContent())!.replace(/\D/g, ""));
    // The end of the month in view: its oldest photo, the 100th.
    await (await findTile(page, "busy_060.jpg")).evaluate((el) => el.scrollIntoView({ block: "end" }));
    // A newer photo of the month: the oldest becomes the 101st, on a page of its own,
    // still in view.
    runSql(core.dataDir, month(1, 101, 20));
    await app.client.invoke("start_scan", { paths: [suite.library.folder], sessionId: "outside" });
    await page.getByText(`${before + 1} items`, { exact: true }).waitFor();
    const decoded = (name: string) =>
      gridTile(page, name).evaluate((button) => [...button.closest("[data-media-id]")!.querySelectorAll("img")].some((img) => img.complete && img.naturalWidth > 0));
    await expect.poll(() => decoded("busy_060.jpg")).toBe(true);
    // No tile in view waits for a page nobody asked for.
    const blankInView = () =>
      page.getByTestId("library-scroll").evaluate((el) => {
        const view = el.getBoundingClientRect();
        return [...el.querySelectorAll("[data-month-grid] .grid-cols-5 > *")].filter((cell) => {
          const box = cell.getBoundingClientRect();
          const img = cell.querySelector("img");
          return box.bottom > view.top && box.top < view.bottom && !(img && img.complete && img.naturalWidth > 0);
        }).length;
      });
    await expect.poll(blankInView).toBe(0);
    await page.getByTestId("library-scroll").evaluate((el) => el.scrollTo(0, 0));
    await expect.poll(() => decoded("busy_101.jpg")).toBe(true);
  });
});
