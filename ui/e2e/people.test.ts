// The people screen and face tagging in the viewer, in Chromium against the real core,
// with people and faces written into the generated library's catalogue as face indexing
// leaves them.

import { execFileSync } from "node:child_process";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Locator, Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { argsOf, findTile, openApp, shot, showTab, type App } from "./harness/app";
import { seedPeople, type SeedFace } from "./harness/people";
import { screensSuite } from "./harness/suite";

const suite = screensSuite();

const kNamed = [1, 0, 0, 0];
const kPeople = [
  { id: 1, name: "Ann" },
  { id: 2, name: "Bob" },
  { id: 3, name: "Grandma Rose" },
];
// Two unnamed faces alike (one group) and one apart (a group of its own).
const kFaces: SeedFace[] = [
  { id: 1, file: "harbour.jpg", bbox: [40, 40, 60, 60], personId: 1, embedding: kNamed, preview: "" },
  { id: 2, file: "forest.jpg", bbox: [100, 50, 70, 70], personId: 1, embedding: kNamed, preview: "" },
  { id: 3, file: "sunset.jpg", bbox: [60, 80, 60, 60], personId: 2, embedding: kNamed, preview: "" },
  { id: 4, file: "beach.jpg", bbox: [30, 30, 50, 50], personId: 3, embedding: kNamed, preview: "" },
  { id: 5, file: "loose.jpg", bbox: [20, 20, 60, 60], personId: 3, embedding: kNamed, preview: "" },
  { id: 6, file: "beach.jpg", bbox: [200, 40, 50, 50], embedding: [0, 1, 0, 0], preview: "" },
  { id: 7, file: "loose.jpg", bbox: [110, 100, 60, 60], embedding: [0, 1, 0, 0], preview: "" },
  { id: 8, file: "harbour.jpg", bbox: [180, 90, 70, 70], embedding: [0, 0, 1, 0], preview: "" },
];

async function openPeople(): Promise<App> {
  const app = await openApp(suite.browser, suite.cores, {
    library: suite.library.folder,
    env: { SORVI_HEADLESS_CONFIRM: "yes" },
    prepare: (core) => seedPeople(core.dataDir, kPeople, kFaces),
  });
  await showTab(app.page, "People");
  await app.page.getByTestId("people-wall").waitFor();
  return app;
}

const wall = (page: Page) => page.getByTestId("people-wall");
const cardButton = (page: Page, name: string) => wall(page).getByRole("button", { name, exact: true });
const cardNames = (page: Page) => wall(page).locator("[data-card] > button[aria-pressed]").evaluateAll((b) => b.map((x) => x.getAttribute("aria-label")));
const capsule = (page: Page, title: string) => page.getByRole("dialog", { name: title });

describe("the people screen", () => {
  it("shows named people and unnamed groups with their counters", async () => {
    const { page } = await openPeople();
    await expect.poll(() => cardNames(page)).toEqual(["Ann", "Grandma Rose", "Unnamed group", "Bob", "Unnamed group"]);
    await expect.poll(() => page.getByRole("group", { name: "People found" }).textContent()).toContain("5");
    expect(await page.getByRole("group", { name: "Unnamed groups" }).textContent()).toContain("2");
    expect(await page.getByRole("group", { name: "Ready to review" }).textContent()).toContain("3");
    // Grandma Rose counts as family by her name; the others as friends.
    await page.getByRole("button", { name: "Families", exact: true }).click();
    await expect.poll(() => cardNames(page)).toEqual(["Grandma Rose"]);
    await page.getByRole("searchbox", { name: "Search people, faces, moments…" }).fill("unn");
    await page.getByRole("button", { name: "All", exact: true }).click();
    await expect.poll(() => cardNames(page)).toEqual(["Unnamed group", "Unnamed group"]);
    await shot(page, "people-wall");
  });

  // In the list layout the Family trips card kept its grid form, as tall as the screen.
  it("draws every card as a list row in the list layout, Family trips too", async () => {
    const { page } = await openPeople();
    await page.getByRole("button", { name: "List", exact: true }).click();
    const familyTrips = wall(page).getByRole("button", { name: /Family trips/ });
    await familyTrips.waitFor();
    const rows = await wall(page).getByRole("listitem").evaluateAll((items) => items.map((item) => item.getBoundingClientRect().height));
    expect(rows).toHaveLength(6);
    const person = (await wall(page).locator("[data-card]").first().boundingBox())!;
    for (const height of rows) expect(height).toBeLessThanOrEqual(person.height + 1);
    await shot(page, "people-list");
  });

  it("renames a person to another's name, merging them, and closes on an unchanged name without a call", async () => {
    const app = await openPeople();
    const { page } = app;
    await cardButton(page, "Ann").dblclick();
    await capsule(page, "Ann").getByRole("button", { name: "Save", exact: true }).click();
    await capsule(page, "Ann").waitFor({ state: "detached" });
    expect(argsOf(app, "face_reassign_person_display_name")).toEqual([]);

    await cardButton(page, "Bob").dblclick();
    const bob = capsule(page, "Bob");
    await bob.getByRole("combobox", { name: "Type or pick existing…" }).fill("ann");
    await bob.getByRole("button", { name: "Save", exact: true }).click();
    await bob.waitFor({ state: "detached" });
    expect(argsOf(app, "face_reassign_person_display_name")).toEqual([{ personId: 2, displayName: "ann" }]);
    await expect.poll(() => cardNames(page)).not.toContain("Bob");
    await expect.poll(() => wall(page).locator("[data-card]", { hasText: "Ann" }).textContent()).toContain("3 photos");
  });

  it("names a whole unnamed group from Review unnamed", async () => {
    const app = await openPeople();
    const { page } = app;
    await page.getByRole("button", { name: "Review unnamed" }).click();
    const group = capsule(page, "Unnamed group");
    await group.getByText("Needs a name").waitFor();
    await group.getByRole("region", { name: "Faces in this group" }).getByRole("button", { name: /^Select face/ }).nth(1).waitFor();
    await group.getByRole("combobox", { name: "Type or pick existing…" }).fill("Dora");
    await group.getByRole("combobox", { name: "Type or pick existing…" }).press("Enter");
    await group.waitFor({ state: "detached" });
    expect(argsOf(app, "face_assign_name_bulk")).toEqual([{ faceInstanceIds: [6, 7], displayName: "Dora" }]);
    // The review chip stays on: the named group leaves it, the lone face remains.
    await expect.poll(() => cardNames(page)).toEqual(["Unnamed group"]);
    await page.getByRole("button", { name: "Named", exact: true }).click();
    await expect.poll(() => cardNames(page)).toContain("Dora");
  });

  it("sets and resets a person's cover", async () => {
    const { page } = await openPeople();
    // A card shows the face that stands for the person: its preview, named after its id.
    const preview = (face: number) => `face_previews/${face}.jpg`;
    const annPicture = async () => decodeURIComponent((await wall(page).locator("[data-card]", { hasText: "Ann" }).locator("img").getAttribute("src")) ?? "");
    // Without a cover, Ann's largest face (70 px in forest.jpg against 60 px in harbour.jpg)
    // stands for her.
    await expect.poll(annPicture).toContain(preview(2));

    await cardButton(page, "Ann").click();
    await page.getByRole("button", { name: "Choose cover photo…" }).click();
    const picker = page.getByRole("dialog", { name: "Cover photo" });
    await picker.getByRole("button", { name: "harbour.jpg" }).click();
    await picker.waitFor({ state: "detached" });
    await expect.poll(annPicture).toContain(preview(1));
    await shot(page, "people-cover");

    await page.getByRole("button", { name: "Choose cover photo…" }).click();
    await picker.getByRole("button", { name: "Use automatic photo" }).click();
    await picker.waitFor({ state: "detached" });
    await expect.poll(annPicture).toContain(preview(2));
  });

  it("sets a person's group, which the chips follow", async () => {
    const { page } = await openPeople();
    await cardButton(page, "Grandma Rose").click();
    const group = page.getByRole("region", { name: "Group" });
    await group.getByRole("button", { name: "Friends", exact: true }).click();
    await wall(page).locator("[data-card]", { hasText: "Grandma Rose" }).getByText("Friends").waitFor();
    await page.getByRole("button", { name: "Friends", exact: true }).first().click();
    await expect.poll(() => cardNames(page)).toContain("Grandma Rose");
    await page.getByRole("button", { name: "All", exact: true }).click();
    await cardButton(page, "Grandma Rose").click();
    await group.getByRole("button", { name: "Auto", exact: true }).click();
    await wall(page).locator("[data-card]", { hasText: "Grandma Rose" }).getByText("Friends").waitFor({ state: "detached" });
  });

  // Regression: on a computer without Python the screen said the face models could not
  // be downloaded and to check the internet connection, naming a "Find people" button
  // the screen calls "Scan for people".
  it("says that Python is missing and what to do, naming the button it shows", async () => {
    const { page } = await openPeople();
    const alert = page.getByRole("alert");
    await expect.poll(() => alert.textContent(), { timeout: 20_000 }).toContain("Install Python 3");
    const text = (await alert.textContent()) ?? "";
    expect(text).toContain("People can’t be found yet");
    expect(text).toContain("then choose Scan for people again.");
    expect(text).not.toContain("internet");
    await shot(page, "people-no-python");
  });

  it("hides a person and deletes an unnamed group after asking", async () => {
    const app = await openPeople();
    const { page } = app;
    const bob = wall(page).locator("[data-card]", { hasText: "Bob" });
    await bob.getByRole("button", { name: "More actions" }).click();
    await bob.getByRole("menuitem", { name: "Hide this person" }).click();
    await expect.poll(() => cardNames(page)).not.toContain("Bob");
    expect(argsOf(app, "face_delete_person")).toEqual([{ personId: 2 }]);

    const single = wall(page).locator("[data-card='unnamed_cluster-8']");
    await single.getByRole("button", { name: "More actions" }).click();
    await single.getByRole("menuitem", { name: "Delete group" }).click();
    await single.waitFor({ state: "detached" });
    expect(argsOf(app, "face_delete_unnamed_cluster")).toEqual([{ faceInstanceIds: [8] }]);
  });
});

describe("faces in the viewer", () => {
  it("draws the item's face boxes and names a face", async () => {
    const app = await openApp(suite.browser, suite.cores, {
      library: suite.library.folder,
      settings: { consumerSimpleMode: false },
      prepare: (core) => seedPeople(core.dataDir, kPeople, kFaces),
    });
    const { page, client } = app;
    await showTab(page, "Library");
    await (await findTile(page, "harbour.jpg")).dblclick();
    const viewer = page.getByRole("dialog", { name: "harbour.jpg" });
    await viewer.getByRole("button", { name: "Face 1: Ann" }).waitFor();
    await viewer.getByText("Faces (2)").waitFor();
    await viewer.getByRole("button", { name: "Face 2 (unnamed)" }).click();
    const field = viewer.getByRole("combobox", { name: "Type or pick existing…" });
    await expect.poll(() => field.evaluate((el) => el === document.activeElement)).toBe(true);
    await field.fill("A");
    await page.getByRole("option", { name: /^Ann/ }).waitFor();
    await field.fill("Cleo");
    await viewer.getByRole("button", { name: "Save", exact: true }).click();
    await viewer.getByText("Face tag saved.").waitFor();
    await viewer.getByRole("button", { name: "Face 2: Cleo" }).waitFor();
    await shot(page, "viewer-faces");
    const harbour = (await client.invoke<{ id: number; fileName: string }[]>("get_media_filtered", {
      req: { offset: 0, limit: 50, sortBy: "name", ascending: true, filter: {} },
    })).find((i) => i.fileName === "harbour.jpg")!;
    const named = await client.invoke<{ id: number; personName: string | null }[]>("face_list_for_media", { mediaId: harbour.id });
    expect(named.map((f) => [f.id, f.personName])).toEqual([
      [1, "Ann"],
      [8, "Cleo"],
    ]);
    await viewer.getByRole("button", { name: "Clear assigned name" }).click();
    await viewer.getByText("Removed the assigned name.").waitFor();
  });

  // A face box over the photo as a fraction of the picture shown: left, top, width.
  async function boxOnPicture(viewer: Locator, picture: Locator): Promise<number[]> {
    const box = await viewer.getByRole("button", { name: "Face 1 (unnamed)" }).boundingBox();
    const shown = await picture.boundingBox();
    if (!box || !shown) return [];
    return [(box.x - shown.x) / shown.width, (box.y - shown.y) / shown.height, box.width / shown.width].map((v) => Math.round(v * 100) / 100);
  }

  // Regression: over the thumbnail a photo falls back to, boxes were scaled by the
  // thumbnail's own size and landed far off the faces.
  it("draws a large photo's boxes on its faces, over the original and over the thumbnail", async () => {
    const folder = await mkdtemp(join(tmpdir(), "sorvi-e2e-portrait-"));
    try {
      execFileSync("convert", ["-size", "2000x1500", "xc:steelblue", "-fill", "gold", "-draw", "rectangle 1000,500 1200,700", join(folder, "portrait.jpg")]);
      const app = await openApp(suite.browser, suite.cores, {
        library: folder,
        prepare: (core) => seedPeople(core.dataDir, [], [{ id: 1, file: "portrait.jpg", bbox: [1000, 500, 200, 200], embedding: kNamed }]),
      });
      const { page, client } = app;
      await showTab(page, "Library");
      const look = async () => {
        await (await findTile(page, "portrait.jpg")).dblclick();
        const viewer = page.getByRole("dialog", { name: "portrait.jpg" });
        const picture = viewer.getByRole("img", { name: "portrait.jpg" });
        await expect.poll(() => picture.evaluate((img: HTMLImageElement) => img.complete && img.naturalWidth > 0)).toBe(true);
        await expect.poll(() => boxOnPicture(viewer, picture)).toEqual([0.5, 0.33, 0.1]);
        return { viewer, src: decodeURIComponent((await picture.getAttribute("src")) ?? "") };
      };

      // A library folder outside the home folder: the original itself is shown.
      const original = await look();
      expect(original.src).toContain(join(folder, "portrait.jpg"));
      await original.viewer.getByRole("button", { name: "Close preview" }).click();
      await original.viewer.waitFor({ state: "detached" });

      // Once the folder leaves the list its files are no longer served: the thumbnail
      // stands in, 512 pixels wide. (A page keeps the pictures it has shown, so it is
      // loaded afresh.)
      await client.invoke("remove_library_folder", { path: folder });
      await page.reload();
      await showTab(page, "Library");
      const thumbnail = await look();
      expect(thumbnail.src).toContain("/thumbs/");
      await shot(page, "viewer-faces-over-thumbnail");
    } finally {
      await rm(folder, { recursive: true, force: true });
    }
  });
});
