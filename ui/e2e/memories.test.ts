// The memories screen and the memory capsule in Chromium against the real core, on the
// generated library with scene labels and places written into its catalogue.

import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { argsOf, openApp, shot, showTab, type App } from "./harness/app";
import { runSql } from "./harness/people";
import { screensSuite } from "./harness/suite";

const suite = screensSuite();

// Labels and places as enrichment would leave them; the two files the scan dated by
// their modification time get fixed dates, so nothing depends on the day the suite runs.
const kMemoriesSql = `
UPDATE media_items SET scene_tags = '[{"label":"beach","score":0.8},{"label":"hiking","score":0.3}]',
  place_city = 'Helsinki', place_country = 'Finland', aesthetic_score = 7.5 WHERE file_name = 'beach.jpg';
UPDATE media_items SET scene_tags = '[{"label":"beach","score":0.7}]',
  place_city = 'Helsinki', place_country = 'Finland', aesthetic_score = 8.5 WHERE file_name = 'sunset.jpg';
UPDATE media_items SET scene_tags = '[{"label":"hiking","score":0.9}]', place_city = 'Oslo', place_country = 'Norway'
  WHERE file_name = 'forest.jpg';
UPDATE media_items SET captured_at = '2024-08-02T10:00:00+00:00' WHERE file_name = 'clip.mp4';
UPDATE media_items SET captured_at = NULL WHERE file_name = 'undated.jpg';
`;

async function openMemories(): Promise<App> {
  const app = await openApp(suite.browser, suite.cores, {
    library: suite.library.folder,
    prepare: (core) => runSql(core.dataDir, kMemoriesSql),
  });
  await showTab(app.page, "Memories");
  await app.page.getByRole("heading", { name: "Explore moments" }).waitFor();
  return app;
}

const card = (page: Page, title: string) => page.locator("[data-bucket-id]").getByRole("button", { name: title, exact: true });
const sectionTitles = (page: Page) => page.locator("section[aria-label] > h3").allTextContents();
const chip = (page: Page, name: string) => page.getByRole("button", { name, exact: true });

describe("the memories screen", () => {
  it("groups by month and scene, by place and by scene", async () => {
    const { page } = await openMemories();
    await card(page, "Beach / coast").waitFor();
    expect(await sectionTitles(page)).toEqual(["August 2024", "May 2024", "January 2024", "July 2023", "March 2022"]);
    expect(await page.locator("[data-bucket-id]").evaluateAll((cards) => cards.map((c) => c.getAttribute("data-bucket-id")))).toEqual([
      "timeline:2024-08|_general",
      "timeline:2024-05|beach",
      "timeline:2024-01|hiking",
      "timeline:2023-07|_general",
      "timeline:2022-03|_general",
    ]);
    await shot(page, "memories-timeline");

    await chip(page, "Places").click();
    await card(page, "Helsinki, Finland").waitFor();
    expect(await page.locator("[data-bucket-id]").evaluateAll((cards) => cards.map((c) => c.getAttribute("data-bucket-id")))).toEqual([
      "place:Helsinki, Finland",
      "place:Oslo, Norway",
    ]);
    const detail = page.getByRole("region", { name: "Helsinki, Finland" });
    await detail.locator("dd").nth(5).waitFor();
    // Date range, place, people, type, photos, videos.
    expect((await detail.locator("dd").allTextContents()).slice(1)).toEqual(["Helsinki, Finland", "-", "Place", "2", "0"]);
    await shot(page, "memories-places");

    await chip(page, "Moments").click();
    await card(page, "Hiking / trekking").click();
    // A moment holds the photos it counts: those whose first label it is.
    const hiking = page.getByRole("region", { name: "Hiking / trekking" });
    await hiking.getByRole("button", { name: /^Use as cover/ }).first().waitFor();
    expect(await hiking.getByRole("button", { name: /^Use as cover/ }).count()).toBe(1);
    expect((await hiking.locator("dd").allTextContents()).slice(4)).toEqual(["1", "0"]);
  });

  it("opens a place in the library with its place and dates, and the favourites", async () => {
    const app = await openMemories();
    const { page, client } = app;
    // Reloads started before a change can still be asking when it is made, so the
    // filter is looked for among the requests (the library lays its grid out from the
    // months of the filtered list) and the grid shows whose answer won.
    const filters = () => argsOf(app, "get_media_months").map((args) => (args.req as { filter: Record<string, unknown> }).filter);
    await chip(page, "Places").click();
    await page.getByRole("region", { name: "Helsinki, Finland" }).getByRole("button", { name: "Open in Library" }).click();
    await page.getByRole("navigation").getByRole("button", { name: "Library", exact: true }).and(page.locator("[aria-current=page]")).waitFor();
    await expect
      .poll(filters)
      .toContainEqual(expect.objectContaining({ capturedAfter: "2024-05-20", capturedBefore: "2024-05-21", placeCity: "Helsinki", placeCountry: "Finland" }));
    await page.locator("[data-media-id]").getByRole("button", { name: "beach.jpg" }).waitFor();
    await expect.poll(() => page.locator("[data-media-id]").count()).toBe(2);

    const items = await client.invoke<{ id: number; fileName: string }[]>("get_media_filtered", {
      req: { offset: 0, limit: 50, sortBy: "name", ascending: true, filter: {} },
    });
    await client.invoke("set_protected_cmd", { mediaId: items.find((item) => item.fileName === "forest.jpg")!.id, protected: true });
    await showTab(page, "Memories");
    await chip(page, "Favorites").click();
    await expect.poll(filters).toContainEqual(expect.objectContaining({ isProtected: true }));
    await page.locator("[data-media-id]").getByRole("button", { name: "forest.jpg" }).waitFor();
    await expect.poll(() => page.locator("[data-media-id]").count()).toBe(1);
  });

  // Under `sorvi serve` a failed "Build moments" showed nothing in the browser: the
  // shell's message box went to standard error.
  it("says in the page why Build moments failed, until dismissed", async () => {
    const { page, core } = await openMemories();
    await chip(page, "Build moments").click();
    const box = page.getByRole("alertdialog", { name: "Sorvi" });
    await box.waitFor({ timeout: 60_000 });
    expect(await box.textContent()).toMatch(/failed/i);
    await shot(page, "memories-build-moments-failed");
    await box.getByRole("button", { name: "OK", exact: true }).click();
    await box.waitFor({ state: "detached" });
    expect(await chip(page, "Build moments").isEnabled()).toBe(true);
    expect(core.output().some((line) => line.startsWith("[sorvi dialog]"))).toBe(false);
  });

  it("lists trips and event albums", async () => {
    const { page, client } = await openMemories();
    const trips = await client.invoke<{ id: string }[]>("list_trip_clusters_cmd");
    const events = await client.invoke<{ id: string }[]>("list_event_albums_cmd");
    const trip = page.getByRole("group", { name: "Trips" });
    await expect.poll(() => trip.textContent()).toContain(String(trips.length));
    await chip(page, "Trips").click();
    const ids = () => page.locator("[data-bucket-id]").evaluateAll((cards) => cards.map((c) => c.getAttribute("data-bucket-id")));
    await expect.poll(ids).toEqual(trips.slice(0, 15).map((t) => `trip:${t.id}`));
    await chip(page, "Events").click();
    await expect.poll(ids).toEqual(events.slice(0, 15).map((e) => `event:${e.id}`));
  });

  it("keeps a chosen cover across a restart and resets it", async () => {
    const app = await openMemories();
    const { client } = app;
    let page = app.page;
    await card(page, "Beach / coast").click();
    const detail = () => page.getByRole("region", { name: "Beach / coast" });
    await detail().getByRole("button", { name: "Use as cover: beach.jpg" }).click();
    await detail().getByRole("button", { name: "Reset to auto" }).waitFor();
    const items = await client.invoke<{ fileName: string; thumbnailPath: string }[]>("get_media_filtered", {
      req: { offset: 0, limit: 50, sortBy: "name", ascending: true, filter: {} },
    });
    const beach = items.find((item) => item.fileName === "beach.jpg")!;

    await app.core.restart();
    page = await suite.browser.context.newPage();
    await page.goto(app.core.launchUrl);
    await showTab(page, "Memories");
    const cover = page.locator("[data-bucket-id='timeline:2024-05|beach'] img");
    await expect.poll(async () => decodeURIComponent((await cover.getAttribute("src")) ?? "")).toContain(beach.thumbnailPath);
    await card(page, "Beach / coast").click();
    await detail().getByRole("button", { name: "Reset to auto" }).click();
    await detail().getByRole("button", { name: "Reset to auto" }).waitFor({ state: "detached" });
    await shot(page, "memories-cover");
  });
});

describe("the memory capsule", () => {
  async function openCapsule(): Promise<{ app: App; capsule: ReturnType<Page["getByRole"]> }> {
    const app = await openMemories();
    await card(app.page, "Beach / coast").dblclick();
    const capsule = app.page.getByRole("dialog", { name: "Moments from Beach / coast" });
    await capsule.waitFor();
    return { app, capsule };
  }

  it("moves through its moments with the keys, filters by a label and closes with Escape", async () => {
    const { app, capsule } = await openCapsule();
    const { page } = app;
    const position = capsule.getByLabel("Place in the list");
    await expect.poll(() => position.textContent()).toBe("1/2");
    await capsule.getByText("beach.jpg").first().waitFor();
    await page.keyboard.press("ArrowRight");
    await expect.poll(() => position.textContent()).toBe("2/2");
    await page.keyboard.press("ArrowRight");
    expect(await position.textContent()).toBe("2/2");
    expect(await capsule.getByRole("button", { name: "Next", exact: true }).isDisabled()).toBe(true);
    await page.keyboard.press("ArrowLeft");
    await expect.poll(() => position.textContent()).toBe("1/2");
    await capsule.getByText("2 days revisited").waitFor();

    // beach.jpg carries "hiking" too: filtering by it leaves one moment.
    await capsule.getByRole("region", { name: "Atmosphere" }).getByRole("button", { name: "Hiking / trekking", exact: true }).click();
    await capsule.getByText("1 / 2 moments").waitFor();
    await capsule.getByText("Showing photos tagged · hiking · in this capsule. Strip and hero match this filter.").waitFor();
    await capsule.getByRole("button", { name: "Show all" }).click();
    await capsule.getByText("2 moments", { exact: true }).waitFor();
    await shot(page, "capsule");

    // Tab stays inside the dialog.
    for (let i = 0; i < 40; i += 1) await page.keyboard.press("Tab");
    expect(await capsule.evaluate((dialog) => dialog.contains(document.activeElement))).toBe(true);

    await page.keyboard.press("Escape");
    await capsule.waitFor({ state: "detached" });
  });

  it("zooms the photo with keys, buttons, the wheel and a double-click", async () => {
    const { app, capsule } = await openCapsule();
    const { page } = app;
    const view = capsule.getByRole("img", { name: "Zoomable photo — scroll or pinch to zoom, drag to pan" });
    const scale = () => view.getAttribute("data-scale");
    await expect.poll(scale).toBe("1.000");
    expect(await capsule.getByRole("button", { name: "Zoom out" }).isDisabled()).toBe(true);
    expect(await capsule.getByRole("button", { name: "Reset zoom" }).isDisabled()).toBe(true);

    await view.focus();
    await page.keyboard.press("+");
    await expect.poll(scale).toBe("1.200");
    await capsule.getByRole("button", { name: "Zoom in" }).click();
    await expect.poll(scale).toBe("1.620");
    await view.focus();
    await page.keyboard.press("-");
    await expect.poll(scale).toBe("1.350");
    await page.keyboard.press("0");
    await expect.poll(scale).toBe("1.000");

    await view.dblclick();
    await expect.poll(scale).toBe("2.850");
    await shot(page, "capsule-zoomed");
    await view.dblclick();
    await expect.poll(scale).toBe("1.000");

    const box = (await view.boundingBox())!;
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.wheel(0, -100);
    await expect.poll(scale).toBe(Math.exp(0.145).toFixed(3));
    // Many steps out never go below fitting the view.
    for (let i = 0; i < 5; i += 1) await page.mouse.wheel(0, 400);
    await expect.poll(scale).toBe("1.000");
  });

  it("adds and removes atmosphere labels", async () => {
    const { app, capsule } = await openCapsule();
    const atmosphere = capsule.getByRole("region", { name: "Atmosphere" });
    const field = atmosphere.getByRole("combobox", { name: "Add tag…" });
    await field.fill("Dini");
    await atmosphere.getByRole("option", { name: "Dining / food" }).click();
    await atmosphere.getByRole("button", { name: "Dining / food", exact: true }).waitFor();
    await atmosphere.getByRole("button", { name: "Remove atmosphere tag: Dining / food" }).click();
    await atmosphere.getByRole("button", { name: "Dining / food", exact: true }).waitFor({ state: "detached" });
    expect(argsOf(app, "set_media_scene_tags_cmd").map((a) => a.labels)).toEqual([
      ["beach", "hiking", "dining"],
      ["beach", "hiking"],
    ]);
  });
});
