import { act, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { createElement } from "react";
import { beforeEach, describe, expect, it } from "vitest";
import { useAppStore } from "@/store/app-store";
import { makeHomeStats, makeItem, makeProgress, makeSettings } from "@/testing/data";
import type { FakeHost } from "@/testing/fake-host";
import { freshState } from "@/testing/fresh-state";
import type { AppSettings } from "@/types/records";
import { Shell } from "./shell";
import { openComparator } from "./duplicate-actions";
import { shell } from "./shell-store";

let host: FakeHost;

function startCore(settings: AppSettings | Error = makeSettings()) {
  host.answer({
    ai_prefetch_status_cmd: { running: false, faceReady: true, clipReady: true, pythonReady: true, lastError: null, pythonMissing: false },
    get_smart_label_taxonomy: ["beach"],
    get_media_count: 0,
    get_media_filtered: [],
    list_operation_manifests: [],
    list_library_folders: [],
    get_sort_templates: [],
    list_cleanup_recipes: [],
    home_stats: null,
    disk_usage_for_roots: { usedBytes: 0, totalBytes: 0 },
    face_list_people: [],
    save_settings: null,
  });
  host.on("get_settings", () => {
    if (settings instanceof Error) throw settings.message;
    return settings;
  });
}

async function renderShell() {
  render(createElement(Shell));
  await waitFor(() => expect(host.callsOf("get_settings")).toHaveLength(1));
}

beforeEach(() => {
  host = freshState();
});

describe("Shell", () => {
  it("lists the screens in order and switches to the one clicked", async () => {
    startCore();
    await renderShell();
    const nav = screen.getByRole("navigation");
    const names = within(nav)
      .getAllByRole("button")
      .map((b) => b.textContent);
    expect(names).toEqual(["Home", "Library", "Cleanup", "People", "Memories", "Time", "Map", "Export", "Activity", "Settings"]);
    await userEvent.click(within(nav).getByRole("button", { name: "Library" }));
    expect(within(nav).getByRole("button", { name: "Library" }).getAttribute("aria-current")).toBe("page");
    expect(screen.getByRole("heading", { level: 1, name: "Library" })).toBeTruthy();
  });

  it("holds the window behind the agreement until it is accepted", async () => {
    startCore(makeSettings({ eulaAccepted: false, onboardingDone: true }));
    await renderShell();
    const dialog = await screen.findByRole("dialog", { name: "Welcome to Sorvi" });
    await userEvent.click(within(dialog).getByRole("button", { name: "Accept & continue" }));
    await waitFor(() => expect(screen.queryByRole("dialog", { name: "Welcome to Sorvi" })).toBeNull());
    expect(host.callsOf("save_settings")).toEqual([{ settings: makeSettings({ eulaAccepted: true, onboardingDone: true }) }]);
  });

  it("shows neither agreement, onboarding nor settings when the settings cannot be read", async () => {
    startCore(new Error("poisoned lock: another task failed inside"));
    await renderShell();
    await userEvent.click(screen.getByRole("button", { name: "Settings" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(screen.queryByRole("region", { name: "Language & Region" })).toBeNull();
    expect(host.callsOf("list_library_folders")).toEqual([]);
  });

  it("keeps the library filter on the time screen and clears it on any other", async () => {
    startCore();
    host.answer({ get_library_calendar_bounds: null });
    await renderShell();
    const nav = screen.getByRole("navigation");
    act(() => {
      useAppStore.getState().setTab("library");
      useAppStore.getState().setLibraryFilter({ personId: 4 });
    });
    await userEvent.click(within(nav).getByRole("button", { name: "Time" }));
    expect(useAppStore.getState().libraryFilter).toEqual({ personId: 4 });
    await userEvent.click(within(nav).getByRole("button", { name: "Memories" }));
    expect(useAppStore.getState().libraryFilter).toEqual({});
  });

  // Without identical files the home screen never found the similar photos and bursts
  // the clean-up offered, and called the library's duplicates "Ready".
  it("outlines duplicates once per statistics load, identical files or not, not again after an empty answer", async () => {
    startCore();
    host.answer({ home_stats: makeHomeStats({ mediaCount: 4, duplicateExtraFiles: 0 }), get_duplicate_outline: [] });
    await renderShell();
    await waitFor(() => expect(host.callsOf("get_duplicate_outline")).toHaveLength(1));
    await act(() => new Promise((done) => setTimeout(done, 200)));
    expect(host.callsOf("get_duplicate_outline")).toHaveLength(1);
    // Coming back to the home screen loads the statistics anew: one more analysis.
    const nav = screen.getByRole("navigation");
    await userEvent.click(within(nav).getByRole("button", { name: "Activity" }));
    await userEvent.click(within(nav).getByRole("button", { name: "Home" }));
    await waitFor(() => expect(host.callsOf("get_duplicate_outline")).toHaveLength(2));
    await act(() => new Promise((done) => setTimeout(done, 200)));
    expect(host.callsOf("get_duplicate_outline")).toHaveLength(2);
    // The whole groups, about a kilobyte a member, are the clean-up's alone.
    expect(host.callsOf("get_duplicate_groups")).toEqual([]);
  });

  // At start the page asked for the library's count twice, for the sort templates only
  // to drop them, and for the export screen's recipe cards: each held one of the
  // browser's few connections to the core while the screen the user opened waited for
  // its own reads.
  it("asks for each of its start-up reads once, and for nothing it drops or does not show", async () => {
    startCore();
    await renderShell();
    await waitFor(() => expect(host.callsOf("list_library_folders")).toHaveLength(1));
    await waitFor(() => expect(host.callsOf("list_operation_manifests")).toHaveLength(1));
    await act(() => new Promise((done) => setTimeout(done, 100)));
    expect(host.callsOf("get_media_count")).toHaveLength(1);
    expect(host.callsOf("get_sort_templates")).toEqual([]);
    expect(host.callsOf("list_cleanup_recipes")).toEqual([]);
    // The export screen's ideas are read when it first shows, and only then.
    host.answer({ list_cleanup_recipes: [{ id: "blurry", title: "Blurry shots", description: "", metric: 3 }] });
    const nav = screen.getByRole("navigation");
    await userEvent.click(within(nav).getByRole("button", { name: "Export" }));
    await waitFor(() => expect(shell().recipeCards).toHaveLength(1));
    await userEvent.click(within(nav).getByRole("button", { name: "Activity" }));
    await userEvent.click(within(nav).getByRole("button", { name: "Export" }));
    await act(() => new Promise((done) => setTimeout(done, 100)));
    expect(host.callsOf("list_cleanup_recipes")).toHaveLength(1);
  });

  // The count of undated items was asked for when the screen showed and again when the
  // library's bounds it had asked for with its tab came back: two whole-library counts
  // for one visit, or one change of the filter, the same figure each time.
  it("asks for the time screen's undated count once per visit and once per change of its filter", async () => {
    startCore();
    host.answer({
      get_library_calendar_bounds: { min: "2016-01-04", max: "2025-10-08" },
      get_calendar_range_counts: [{ date: "2025-10-08", count: 1 }],
      get_media_months: [],
    });
    host.on("get_calendar_undated_count", (args) => (JSON.stringify(args).includes("screenshot") ? 12 : 680));
    await renderShell();
    const nav = screen.getByRole("navigation");
    // Once the bounds asked with the tab are in, and a moment after.
    const settled = async (bounds: number) => {
      await screen.findByText("Library span Jan 4, 2016 to Oct 8, 2025 (navigation clamped).");
      await waitFor(() => expect(host.callsOf("get_library_calendar_bounds")).toHaveLength(bounds));
      await act(() => new Promise((done) => setTimeout(done, 100)));
    };
    const undated = () => screen.getByTestId("calendar-undated").textContent;
    for (const visit of [1, 2]) {
      await userEvent.click(within(nav).getByRole("button", { name: "Time" }));
      await settled(visit);
      expect(undated()).toBe("12 items have no capture date in their metadata and are not on the calendar.");
      expect(host.callsOf("get_calendar_undated_count")).toHaveLength(visit);
      if (visit === 1) await userEvent.click(within(nav).getByRole("button", { name: "Activity" }));
    }
    // The whole library, screenshots included: its bounds and its count, each asked once.
    act(() => useAppStore.getState().setSettings(makeSettings({ separateUtilityCaptures: false })));
    await settled(3);
    expect(undated()).toBe("680 items have no capture date in their metadata and are not on the calendar.");
    expect(host.callsOf("get_calendar_undated_count")).toEqual([
      { filter: { excludeCaptureKinds: ["screenshot", "document", "reference"] } },
      { filter: { excludeCaptureKinds: ["screenshot", "document", "reference"] } },
      { filter: {} },
    ]);
  });

  // The clean-up cards kept the groups of the library before a new folder was scanned.
  it("reads the whole groups on the clean-up screen, and again once the library changed, not beside a job", async () => {
    startCore();
    const group = (n: number) => ({ id: `g${n}`, reason: "exact_duplicate", confidence: "high", bestId: n, items: [makeItem(n), makeItem(n + 1)] });
    const outline = (n: number) => ({ ...group(n), items: group(n).items.map((item) => ({ id: item.id, fileSize: item.fileSize ?? null, isProtected: false })) });
    let found = [group(1)];
    host.on("get_duplicate_groups", () => found);
    host.on("get_duplicate_outline", () => found.map((g) => outline(Number(g.id.slice(1)))));
    host.answer({ home_stats: makeHomeStats({ mediaCount: 4 }), get_cleanup_hub_stats_cmd: { blurryCount: 0, blurryBytes: 0, largeVideoCount: 0, largeVideoBytes: 0 }, cleanup_progress_get: [0, 0, null], recompute_organization_scores_cmd: 0 });
    await renderShell();
    // The home screen finds the groups' outline by itself.
    await waitFor(() => expect(host.callsOf("get_duplicate_outline")).toHaveLength(1));
    expect(host.callsOf("get_duplicate_groups")).toEqual([]);
    await userEvent.click(within(screen.getByRole("navigation")).getByRole("button", { name: "Cleanup" }));
    const exactCard = () => screen.getByRole("article", { name: "Exact copies" }).textContent;
    await waitFor(() => expect(exactCard()).toContain("1 group"));
    expect(host.callsOf("get_duplicate_groups")).toHaveLength(1);

    found = [group(1), group(10)];
    act(() => useAppStore.getState().setScan(makeProgress({ sessionId: "s" })));
    act(() => host.emit("library-files-changed", { paths: [] }));
    await act(() => new Promise((done) => setTimeout(done, 100)));
    expect(host.callsOf("get_duplicate_groups")).toHaveLength(1);
    act(() => host.emit("scan-done", { sessionId: "s", discovered: 2, indexedOk: 2, indexedFailed: 0 }));
    await waitFor(() => expect(exactCard()).toContain("2 groups"));
    await act(() => new Promise((done) => setTimeout(done, 100)));
    expect(host.callsOf("get_duplicate_groups")).toHaveLength(2);
    // The home screen's figures follow the groups the clean-up read.
    expect(useAppStore.getState().duplicateOutline.map((g) => g.id)).toEqual(["g1", "g10"]);
  });

  it("records the keeper chosen in the comparison of a duplicate group", async () => {
    startCore();
    await renderShell();
    const group = { id: "g1", items: [makeItem(1), makeItem(2), makeItem(3)], bestId: 2, reason: "exact", confidence: "high" };
    act(() => openComparator(group));
    const dialog = await screen.findByRole("dialog", { name: "Side-by-side comparison" });
    expect(within(dialog).getAllByRole("button", { pressed: true }).map((b) => b.getAttribute("aria-label"))).toEqual(["img_2.jpg"]);
    await userEvent.click(within(dialog).getByRole("button", { name: "img_1.jpg" }));
    await userEvent.click(within(dialog).getByRole("button", { name: "Save change" }));
    expect(shell().duplicateKeepers).toEqual({ g1: 1 });
    expect(screen.queryByRole("dialog", { name: "Side-by-side comparison" })).toBeNull();
  });

  it("applies the stored language and direction at start", async () => {
    startCore(makeSettings({ language: "ar" }));
    await renderShell();
    await waitFor(() => expect(document.documentElement.dir).toBe("rtl"));
  });

  it("types ? into the search field and opens help with ? elsewhere", async () => {
    startCore();
    await renderShell();
    await userEvent.click(screen.getByRole("button", { name: "Library" }));
    const field = screen.getByRole("searchbox");
    await userEvent.type(field, "what?");
    expect((field as HTMLInputElement).value).toBe("what?");
    expect(screen.queryByRole("dialog", { name: "Shortcuts" })).toBeNull();
    field.blur();
    await userEvent.keyboard("?");
    expect(screen.getByRole("dialog", { name: "Shortcuts" })).toBeTruthy();
  });

  it("shows a running scan's progress and user text only as text", async () => {
    startCore();
    await renderShell();
    const path = '/photos/<img src=x onerror="alert(1)">.jpg';
    act(() => useAppStore.getState().setScan(makeProgress({ done: 3, total: 10, itemsPerSec: 2, currentPath: path })));
    const banner = screen.getAllByRole("status").find((s) => s.textContent?.includes("Scanning"))!;
    expect(banner.textContent).toContain("Scanning 3/10 (2.0 items/s, ~4s left)");
    expect(within(banner).getByText(path)).toBeTruthy();
    expect(banner.querySelector("img")).toBeNull();
  });
});

describe("the job banner", () => {
  // A rescan of unchanged files said "264,000.0 items/s".
  it.each([
    ["unchanged files only checked so far", { done: 264_000, total: 300_000, itemsPerSec: 0 }, "Checking 264,000/300,000 · unchanged files are skipped"],
    ["a reading speed above a hundred, in whole items", { done: 10, total: 100, itemsPerSec: 264.04 }, "Scanning 10/100 (264 items/s, ~1s left)"],
  ])("shows a scan with %s", async (_name, progress, text) => {
    startCore();
    await renderShell();
    act(() => useAppStore.getState().setScan(makeProgress({ currentPath: "/photos/a.jpg", ...progress })));
    await waitFor(() => expect(screen.getAllByRole("status").some((s) => s.textContent?.includes(text))).toBe(true));
  });

  it.each([
    ["a status the core names, in the chosen language", "de", { done: 0, total: 1100, code: "loading_face_models", currentPath: "Queued 1100 item(s) - loading face models..." }, "Mediathek wird analysiert: 0 / 1.100 — 1.100 Elemente in der Warteschlange – Gesichtsmodelle werden geladen…"],
    ["a status the core names that comes after items", "en", { done: 5, total: 5, code: "matching_faces", currentPath: "Matching unnamed faces to known people..." }, "Matching unnamed faces to known people…"],
    ["an item's path as it is", "de", { done: 2, total: 5, code: null, currentPath: "/photos/Strand.jpg" }, "/photos/Strand.jpg"],
    ["a status this interface does not know, as the core wrote it", "en", { done: 0, total: 0, code: "future_step", currentPath: "Doing something new..." }, "Doing something new..."],
  ])("shows %s", async (_name, language, progress, text) => {
    startCore(makeSettings({ language }));
    await renderShell();
    act(() => useAppStore.getState().setEnrichment(makeProgress({ phase: "enrich", itemsPerSec: 0, ...progress })));
    await waitFor(() => expect(screen.getAllByRole("status").some((s) => s.textContent?.includes(text))).toBe(true));
  });
});

describe("first run", () => {
  // A file that failed hid behind "Your folder is indexed · 3 items".
  it.each([
    ["every file indexed", 42, 0, "42 items are in your library now.", null],
    ["a file that failed", 3, 1, "4 items are in your library now.", "1 of them could not be read and has no preview."],
  ])("shows the first scan as finished when it ends before its start answers: %s", async (_name, ok, failed, body, failure) => {
    startCore(makeSettings({ eulaAccepted: true, onboardingDone: false }));
    host.answer({ pick_folder: "/photos", add_library_folder: null, recompute_organization_scores_cmd: 0, face_list_trombinoscope: [] });
    host.on("start_scan", (args) => {
      host.emit("scan-done", { sessionId: args.sessionId, discovered: ok + failed, indexedOk: ok, indexedFailed: failed, missingRoots: [] });
      return "started";
    });
    await renderShell();
    const guide = await screen.findByRole("dialog");
    for (const name of ["Continue", "Continue", "Choose folder", "Continue"]) {
      await userEvent.click(await within(guide).findByRole("button", { name }));
    }
    expect(await within(guide).findByText("Your folder is indexed")).toBeTruthy();
    expect(within(guide).getByText(body)).toBeTruthy();
    if (failure) expect(within(guide).getByText(failure)).toBeTruthy();
    else expect(within(guide).queryByText(/could not be read/)).toBeNull();
    expect(within(guide).queryByText("Starting…")).toBeNull();
    expect(within(guide).getByRole("button", { name: "Start browsing" })).toBeTruthy();
    expect(screen.getAllByRole("status").some((s) => s.textContent?.includes("Starting scan"))).toBe(false);
  });

  // The guide's preview showed the newest items, files that could not be read (dated by
  // their file, so "now") among them, as "-" tiles.
  it("previews the newest items that have a picture", async () => {
    startCore(makeSettings({ eulaAccepted: true, onboardingDone: false }));
    const unreadable = makeItem(9, { fileName: "broken.jpg", thumbnailPath: null });
    host.answer({
      pick_folder: "/photos",
      add_library_folder: null,
      recompute_organization_scores_cmd: 0,
      face_list_trombinoscope: [],
      get_media_filtered: [unreadable, makeItem(1, { thumbnailPath: "/t/1.jpg" }), makeItem(2, { thumbnailPath: "/t/2.jpg" })],
    });
    host.on("start_scan", (args) => {
      host.emit("scan-done", { sessionId: args.sessionId, discovered: 3, indexedOk: 2, indexedFailed: 1, missingRoots: [] });
      return "started";
    });
    await renderShell();
    const guide = await screen.findByRole("dialog");
    for (const name of ["Continue", "Continue", "Choose folder", "Continue"]) {
      await userEvent.click(await within(guide).findByRole("button", { name }));
    }
    const preview = await within(guide).findByRole("list", { name: "Indexing your library" });
    await waitFor(() => expect(within(preview).getAllByRole("img").map((img) => img.getAttribute("alt"))).toEqual(["img_1.jpg", "img_2.jpg"]));
  });
});

describe("update notice", () => {
  beforeEach(() => {
    startCore();
    host.update = { version: "0.2.0", currentVersion: "0.1.2", date: null, body: null };
  });

  it("offers an update once and remembers the version dismissed", async () => {
    await renderShell();
    const notice = await screen.findByRole("complementary", { name: "Update available — v0.2.0" });
    await userEvent.click(within(notice).getAllByRole("button", { name: "Later" })[0]);
    expect(host.storage.get("sorvi.updateDismissed")).toBe("0.2.0");
    expect(screen.queryByRole("complementary", { name: /Update available/ })).toBeNull();
  });

  it("stays hidden for the version the user dismissed", async () => {
    host.storage.set("sorvi.updateDismissed", "0.2.0");
    await renderShell();
    await act(async () => undefined);
    expect(screen.queryByRole("complementary", { name: /Update available/ })).toBeNull();
  });
});
