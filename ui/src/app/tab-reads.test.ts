import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { makeItem } from "@/testing/data";
import type { FakeHost } from "@/testing/fake-host";
import { freshState } from "@/testing/fresh-state";
import { useAppStore } from "@/store/app-store";
import { reloadMediaListOnChange } from "./media-list";
import { shell } from "./shell-store";
import { askTabReadsOnChoice } from "./tab-reads";

const app = () => useAppStore.getState();
let host: FakeHost;
let stop: () => void;

const kStats = { mediaCount: 3 };

beforeEach(() => {
  host = freshState();
  host.answer({
    get_media_count: 1,
    get_media_months: [{ month: "2024-06", count: 1, videos: 0 }],
    get_media_month_page: [makeItem(7)],
    get_media_folder_labels: [],
    get_media_filtered: [],
    face_list_people: [],
    people_figures_cmd: { faceCount: 0, unnamedFaceCount: 0, photosWithFaces: 0 },
    face_list_trombinoscope_kept: null,
    face_list_trombinoscope: [],
    home_stats: kStats,
    disk_usage_for_roots: { roots: [] },
    list_cleanup_recipes: [],
  });
  stop = askTabReadsOnChoice();
});
afterEach(() => stop());

const counts = () => new Map(host.calls.map((c) => [c.command, host.callsOf(c.command).length]));
const settle = () => new Promise((done) => setTimeout(done, 0));

// A screen's reads used to leave only once the screen was drawn: the reads of its
// tab's effects waited for a render of thousands of tiles.
describe("the reads a tab brings, asked in its change", () => {
  it.each([
    { tab: "library" as const, listed: true, asked: ["get_media_count", "get_media_months", "face_list_people"] },
    { tab: "people" as const, listed: false, asked: ["face_list_people", "people_figures_cmd", "face_list_trombinoscope_kept"] },
    { tab: "memories" as const, listed: false, asked: ["home_stats"] },
    { tab: "export" as const, listed: false, asked: ["list_cleanup_recipes"] },
  ])("asks for the $tab screen's reads in the change itself, its list once", async ({ tab, listed, asked }) => {
    await settle();
    const before = host.calls.length;
    app().setTab(tab);
    const now = host.calls.slice(before).map((c) => c.command);
    for (const command of asked) expect(now).toContain(command);
    if (!listed) return;
    // The reload effect that follows the change finds its list asked for.
    await settle();
    const after = counts();
    await reloadMediaListOnChange();
    expect(counts()).toEqual(after);
  });

  it("clears the library filter before the next screen's reads, and drops the figures of a visit left", async () => {
    await settle();
    let giveStats: (stats: unknown) => void = () => undefined;
    host.on("home_stats", () => new Promise((done) => (giveStats = done)));
    app().setTab("library");
    app().setLibraryFilter({ personId: 4 });
    app().setTab("memories");
    expect(app().libraryFilter).toEqual({});
    expect(shell().libraryFiltersActive).toBe(false);
    app().setTab("time");
    giveStats({ mediaCount: 9 });
    await settle();
    expect(shell().homeStats).toEqual(kStats);
  });

  it("asks for the export screen's ideas on its first visit only", async () => {
    app().setTab("export");
    app().setTab("home");
    app().setTab("export");
    await settle();
    expect(host.callsOf("list_cleanup_recipes")).toHaveLength(1);
  });
});
