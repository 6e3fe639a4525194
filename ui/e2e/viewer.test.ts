// The media viewer in Chromium against the real core.

import { execFileSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { argsOf, findTile, gridTile, openApp, shot, showTab, type App } from "./harness/app";
import { screensSuite } from "./harness/suite";

const suite = screensSuite();

// The library, then the viewer opened on one file by double-clicking its tile.
async function openViewer(fileName: string, settings: Record<string, unknown> = {}): Promise<App & { viewer: ReturnType<Page["getByRole"]> }> {
  const app = await openApp(suite.browser, suite.cores, { library: suite.library.folder, settings });
  await showTab(app.page, "Library");
  await (await findTile(app.page, fileName)).dblclick();
  const viewer = app.page.getByRole("dialog", { name: fileName });
  await viewer.waitFor();
  return { ...app, viewer };
}

describe("the media viewer", () => {
  it("shows a photo with its size and capture time, and closes from its button", async () => {
    const { page, viewer } = await openViewer("harbour.jpg");
    // The camera's clock time in the interface language, with no zone it did not write
    // (it read "2023-07-14T09:30:00+00:00", naming UTC).
    await viewer.getByText(/^320x240 \| [\d.]+ KB \| Jul 14, 2023, 09:30 AM$/).waitFor();
    // The generated library lies outside the home folder; as a library folder it is
    // served, so the viewer shows the original.
    const image = viewer.getByRole("img", { name: "harbour.jpg" });
    await expect.poll(() => image.evaluate((img: HTMLImageElement) => img.complete && img.naturalWidth > 0)).toBe(true);
    expect(decodeURIComponent((await image.getAttribute("src")) ?? "")).toContain(suite.library.photos.find((p) => p.endsWith("harbour.jpg"))!);
    await viewer.getByRole("button", { name: "Close preview" }).click();
    await viewer.waitFor({ state: "detached" });
    expect(await page.getByRole("dialog").count()).toBe(0);
  });

  it("plays a video and asks for its filmstrip at an eighth of its length", async () => {
    const app = await openViewer("clip.mp4");
    await app.viewer.locator("video").waitFor();
    expect(await app.viewer.getByText("Scene tagging applies to photos only.").count()).toBe(1);
    await expect.poll(() => argsOf(app, "video_filmstrip_paths")).toEqual([{ path: suite.library.video, everySecs: 0.5 }]);
    await shot(app.page, "viewer-video");
  });

  // Chromium decodes H.264 but not the HEVC of an iPhone's .MOV, whose sound it played
  // over a still poster without a word.
  it("plays an H.264 phone video, and says why an HEVC one cannot play and opens it in the system's player", async () => {
    const folder = await mkdtemp(join(tmpdir(), "sorvi-e2e-phone-"));
    const phoneVideo = (name: string, codec: string[], created: string) =>
      execFileSync("ffmpeg", [
        "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=duration=2:size=320x180:rate=25", "-f", "lavfi", "-i", "sine=frequency=440:duration=2",
        "-pix_fmt", "yuv420p", ...codec, "-c:a", "aac", "-metadata", `creation_time=${created}`, "-metadata:s:v", "rotate=90", join(folder, name),
      ]);
    phoneVideo("IMG_0001.MOV", ["-c:v", "libx265", "-x265-params", "log-level=error", "-tag:v", "hvc1", "-metadata", "com.apple.quicktime.creationdate=2024-06-01T12:00:00+0200"], "2024-06-01T10:00:00Z");
    phoneVideo("VID_0002.mp4", ["-c:v", "libx264"], "2024-06-02T10:00:00Z");
    try {
      const app = await openApp(suite.browser, suite.cores, { library: folder });
      const opened: string[] = [];
      await app.page.route("**/plugin/opener/open_path", async (route) => {
        opened.push((route.request().postDataJSON() as { path: string }).path);
        await route.fulfill({ status: 200, contentType: "application/json", body: "null" });
      });
      await showTab(app.page, "Library");

      await (await findTile(app.page, "VID_0002.mp4")).dblclick();
      let viewer = app.page.getByRole("dialog", { name: "VID_0002.mp4" });
      await expect.poll(() => viewer.locator("video").evaluate((v: HTMLVideoElement) => v.videoWidth), { timeout: 30_000 }).toBeGreaterThan(0);
      expect(await viewer.getByRole("alert").count()).toBe(0);
      await viewer.getByRole("button", { name: "Close preview" }).click();

      await (await findTile(app.page, "IMG_0001.MOV")).dblclick();
      viewer = app.page.getByRole("dialog", { name: "IMG_0001.MOV" });
      const alert = viewer.getByRole("alert");
      await alert.getByText("This video can’t be played here: this view can’t decode its pictures (phones often record in HEVC).").waitFor({ timeout: 30_000 });
      await shot(app.page, "viewer-video-hevc-unplayable");
      await alert.getByRole("button", { name: "Open in video player" }).click();
      await expect.poll(() => opened).toEqual([join(folder, "IMG_0001.MOV")]);
    } finally {
      await rm(folder, { recursive: true, force: true });
    }
  });

  // Without the AI models the viewer says why scene tags failed; the reason, which
  // holds the model store's address, ran out of the side panel and was cut off.
  it("says why scene tags could not be made, wrapped inside the side panel", async () => {
    const { viewer } = await openViewer("harbour.jpg");
    await viewer.getByRole("button", { name: "Run scene tags for this photo" }).click();
    const status = viewer.getByRole("status").filter({ hasText: "Scene analysis failed" });
    await status.waitFor();
    expect(await status.textContent()).toMatch(/^Scene analysis failed: Could not download the image-text models: /);
    const panel = viewer.getByRole("complementary", { name: "More details" });
    const [text, box] = await Promise.all([status.boundingBox(), panel.boundingBox()]);
    expect(await status.evaluate((p) => p.scrollWidth <= p.clientWidth)).toBe(true);
    expect(text!.x + text!.width).toBeLessThanOrEqual(box!.x + box!.width);
  });

  it("marks a favourite from the viewer's star", async () => {
    const { page, viewer, client } = await openViewer("sunset.jpg");
    await viewer.getByRole("button", { name: "Favorite" }).click();
    await viewer.getByRole("button", { name: "Unfavorite" }).waitFor();
    const [item] = await client.invoke<{ isProtected: boolean }[]>("get_media_filtered", {
      req: { offset: 0, limit: 1, sortBy: "name", ascending: true, filter: { isProtected: true } },
    });
    expect(item?.isProtected).toBe(true);
    await viewer.getByRole("button", { name: "Close preview" }).click();
    await page.getByRole("button", { name: "Favorites", exact: true }).click();
    await gridTile(page, "sunset.jpg").waitFor();
  });

  it("moves an item to another capture kind and out of the personal view", async () => {
    const { page, viewer } = await openViewer("forest.jpg");
    const position = await viewer.getByText(/^\d+ \/ \d+$/).textContent();
    const [at, count] = (position ?? "").split(" / ").map(Number);
    await viewer.getByLabel("Capture kind").selectOption("screenshot");
    // The personal view hides screenshots: the item leaves the viewer's list and the
    // viewer shows the one that took its place (the next older photo, newest first).
    const next = page.getByRole("dialog", { name: "harbour.jpg" });
    await next.getByText(`${at} / ${(count ?? 0) - 1}`, { exact: true }).waitFor();
    expect(await page.getByRole("dialog", { name: "forest.jpg" }).count()).toBe(0);
    await next.getByRole("button", { name: "Close preview" }).click();
    await next.waitFor({ state: "detached" });
    await page.getByRole("button", { name: "Screenshots", exact: true }).click();
    await findTile(page, "forest.jpg");
  });

  it("adds tags with suggestions and refuses one the item has", async () => {
    const { viewer, client, page } = await openViewer("beach.jpg");
    const field = viewer.getByRole("combobox", { name: "Type to search tags…" });
    await field.fill("Summer trip");
    await field.press("Enter");
    await viewer.getByText("Summer trip", { exact: true }).waitFor();
    await viewer.getByRole("button", { name: "Close preview" }).click();
    await (await findTile(page, "sunset.jpg")).dblclick();
    const next = page.getByRole("dialog", { name: "sunset.jpg" });
    await next.getByRole("button", { name: "+ Summer trip" }).waitFor();
    const tags = next.getByRole("combobox", { name: "Type to search tags…" });
    await tags.fill("Sum");
    await next.getByRole("option", { name: "Summer trip" }).click();
    await next.getByText("Summer trip", { exact: true }).waitFor();
    await tags.fill(" summer TRIP ");
    await tags.press("Enter");
    await next.getByText("Already on this item.").waitFor();
    await shot(page, "viewer-tags");
    const [item] = await client.invoke<{ id: number }[]>("get_media_filtered", {
      req: { offset: 0, limit: 5, sortBy: "name", ascending: true, filter: { userTag: "Summer trip" } },
    });
    expect(item).toBeTruthy();
  });

  it("writes an XMP sidecar next to the original", async () => {
    const { viewer } = await openViewer("harbour.jpg", { consumerSimpleMode: false });
    const field = viewer.getByRole("combobox", { name: "Type to search tags…" });
    await field.fill("Tom & Jerry");
    await field.press("Enter");
    await viewer.getByText("Tom & Jerry", { exact: true }).waitFor();
    await viewer.getByRole("button", { name: "Write XMP sidecar" }).click();
    await viewer.getByText("Sidecar saved next to the original.").waitFor();
    const sidecar = suite.library.photos.find((p) => p.endsWith("harbour.jpg"))!.replace(/\.jpg$/, ".xmp");
    expect(existsSync(sidecar)).toBe(true);
    expect(readFileSync(sidecar, "utf8")).toContain("<rdf:li>Tom &amp; Jerry</rdf:li>");
    await rm(sidecar);
  });
});
