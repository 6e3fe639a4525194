import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { createElement } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { DashboardStats } from "@/lib/dashboard-stats";
import { switchLanguage } from "@/lib/i18n/i18n";
import { ListSource } from "@/lib/media-source";
import { useAppStore } from "@/store/app-store";
import { makeItem } from "@/testing/data";
import type { FakeHost } from "@/testing/fake-host";
import { freshState } from "@/testing/fresh-state";
import type { MediaFilter, MediaItem } from "@/types/records";
import { kBatchChunk } from "../library-actions";
import { LibraryScreen, type LibraryActions, type LibraryList, type LibraryScreenProps } from "./library-screen";
import { completeFolderTiles } from "@/lib/folder-tiles";

let host: FakeHost;

const kStats: DashboardStats = {
  mediaCount: 3,
  duplicatesCount: 0,
  peopleCount: 2,
  momentsCount: 4,
  storageToRecoverGb: 0,
  storageUsedLabel: "—",
  storageFreeLabel: "—",
  storagePercent: 0,
};

function fakeActions(): LibraryActions {
  return {
    search: vi.fn(),
    addFolder: vi.fn(),
    scanLibrary: vi.fn(),
    enrich: vi.fn(),
    applyFilter: vi.fn((filter: MediaFilter) => useAppStore.getState().setLibraryFilter(filter)),
    setUtilityView: vi.fn(),
    showAllMedia: vi.fn(),
    setSort: vi.fn(),
    setViewMode: vi.fn((mode) => useAppStore.getState().setLibraryViewMode(mode)),
    loadDuplicates: vi.fn(),
    loadStacks: vi.fn(),
    loadStackItems: vi.fn(async (ids: number[]) => ids.flatMap((id) => items.filter((item) => item.id === id))),
    openCleanup: vi.fn(),
    exportSelection: vi.fn(),
    openFolder: vi.fn((label) => useAppStore.getState().setLibraryOpenFolder(label)),
    openLightbox: vi.fn(),
    openBrowsed: vi.fn(),
    toggleProtection: vi.fn(),
    setTagDraft: vi.fn(),
    reload: vi.fn(async () => undefined),
    updateItem: vi.fn(async () => undefined),
    reloadUserTags: vi.fn(async () => undefined),
  };
}

// The grid's list of these items; its figures as the catalogue would count them.
function listOf(listed: MediaItem[], figures: Partial<Omit<LibraryList, "source">> = {}): LibraryList {
  const videos = listed.filter((item) => item.mediaType === "video").length;
  return { source: new ListSource(listed), total: listed.length, videos, folder: null, ...figures };
}

function showLibrary(overrides: Partial<LibraryScreenProps> = {}) {
  const props: LibraryScreenProps = {
    stats: kStats,
    mediaTotal: 3,
    list: listOf(items),
    folders: null,
    imageSearchReady: true,
    filtersActive: false,
    people: [],
    smartLabelSlugs: ["wedding", "beach"],
    userTags: [],
    tagDraft: "",
    roots: ["/lib"],
    stacks: [],
    stacksLoading: false,
    stacksAnalyzed: false,
    scanOrEnrichBusy: false,
    separateUtilityCaptures: true,
    advancedTools: false,
    actions: fakeActions(),
    ...overrides,
  };
  render(createElement(LibraryScreen, props));
  return props;
}

const items = [
  makeItem(1, { filePath: "/lib/2024/a.jpg", fileName: "a.jpg", capturedAt: "2024-05-01" }),
  makeItem(2, { filePath: "/lib/2023/b.jpg", fileName: "b.jpg", capturedAt: "2023-02-01", mediaType: "video" }),
  makeItem(3, { filePath: "/lib/2024/c.jpg", fileName: "c.jpg", capturedAt: "2024-05-03" }),
];

beforeEach(() => {
  host = freshState();
  host.answer({ face_list_for_media: [], list_sorvi_user_tag_suggestions_cmd: [], list_place_country_suggestions_cmd: [], list_place_city_suggestions_cmd: [] });
  useAppStore.getState().setItems(items);
  useAppStore.getState().setTab("library");
});

describe("the library's filters", () => {
  it("applies a quick chip's whole filter, marked active", async () => {
    const props = showLibrary();
    await userEvent.click(screen.getByRole("button", { name: "Photos" }));
    expect(props.actions.applyFilter).toHaveBeenLastCalledWith({ mediaType: "photo" }, true);
  });

  it.each([
    ["the active chip resets", { mediaType: "photo" }, "Photos", [{}, false]],
    ["another chip replaces", { isProtected: true }, "Photos", [{ mediaType: "photo" }, true]],
    ["moments use the first label", {}, "Moments", [{ smartLabel: "wedding" }, true]],
  ])("%s", async (_name, filter, chip, want) => {
    useAppStore.getState().setLibraryFilter(filter);
    const props = showLibrary({ filtersActive: true });
    await userEvent.click(screen.getByRole("button", { name: chip }));
    expect(props.actions.applyFilter).toHaveBeenLastCalledWith(...want);
  });

  it("sends the duplicates chip to the clean-up screen with the analysis", async () => {
    const props = showLibrary();
    await userEvent.click(screen.getByRole("button", { name: "Duplicates" }));
    expect(props.actions.loadDuplicates).toHaveBeenCalled();
    expect(props.actions.openCleanup).toHaveBeenCalled();
  });

  it("edits a pending copy in the smart filters and applies it", async () => {
    const props = showLibrary();
    await userEvent.click(screen.getByRole("button", { name: "More filters" }));
    const panel = screen.getByRole("region", { name: "Smart filters" });
    await userEvent.selectOptions(within(panel).getByLabelText("Type"), "video");
    await userEvent.type(within(panel).getByRole("combobox", { name: "City / town (from photo location)" }), "New York");
    expect(props.actions.applyFilter).not.toHaveBeenCalled();
    await userEvent.click(within(panel).getByRole("button", { name: "Apply" }));
    expect(props.actions.applyFilter).toHaveBeenCalledWith({ mediaType: "video", placeCity: "New York" }, true);
    expect(screen.queryByRole("region", { name: "Smart filters" })).toBeNull();
  });

  it("offers country suggestions and scopes city suggestions to the chosen country", async () => {
    host.answer({ list_place_country_suggestions_cmd: ["France", "Finland"] });
    showLibrary();
    await userEvent.click(screen.getByRole("button", { name: "More filters" }));
    const country = screen.getByRole("combobox", { name: "Country (from photo location)" });
    await userEvent.click(country);
    await userEvent.type(country, "F");
    await waitFor(() => expect(host.callsOf("list_place_country_suggestions_cmd").at(-1)).toEqual({ prefix: "F", limit: 40 }));
    await userEvent.click(await screen.findByRole("option", { name: "Finland" }));
    expect((country as HTMLInputElement).value).toBe("Finland");
    await waitFor(() =>
      expect(host.callsOf("list_place_city_suggestions_cmd").at(-1)).toEqual({ prefix: "", country: "Finland", limit: 40 }),
    );
  });

  // The smart filters' examples stayed English in every language.
  it("gives the smart filters' examples in the interface's language", async () => {
    switchLanguage("de");
    showLibrary();
    await userEvent.click(screen.getByRole("button", { name: "Weitere Filter" }));
    const panel = screen.getByRole("region", { name: "Intelligente Filter" });
    for (const example of ["z. B. Frankreich", "z. B. Paris", "z. B. Strand, Geburtstag", "z. B. 20"]) {
      expect(within(panel).getByPlaceholderText(example)).toBeTruthy();
    }
  });

  it("sorts by the option chosen", async () => {
    const props = showLibrary();
    await userEvent.selectOptions(screen.getByRole("combobox", { name: "Sort" }), "Oldest first");
    expect(props.actions.setSort).toHaveBeenCalledWith("captured_at", true);
  });

  it("summarises an applied filter with a way to reset it", async () => {
    useAppStore.getState().setLibraryFilter({ mediaType: "video" });
    const props = showLibrary({ filtersActive: true });
    const bar = screen.getByRole("status");
    expect(within(bar).getByRole("button", { name: "Videos only · Hiding screenshots, scans & reference" })).toBeTruthy();
    await userEvent.click(within(bar).getByRole("button", { name: "Reset filters" }));
    expect(props.actions.applyFilter).toHaveBeenCalledWith({}, false);
  });

  // A search looks through the whole library, yet its line said "Hiding screenshots,
  // scans & reference" and an applied filter's bar stayed.
  it("says that a search's results come from the whole library", () => {
    useAppStore.getState().setLibraryFilter({ mediaType: "video" });
    showLibrary({ filtersActive: true, list: { ...listOf(items), search: "beach" } });
    expect(screen.getByText("Results for “beach” across the whole library; filters do not apply to a search")).toBeTruthy();
    expect(screen.queryByText(/Hiding screenshots/)).toBeNull();
    expect(screen.queryByRole("button", { name: "Reset filters" })).toBeNull();
  });
});

describe("selection", () => {
  it("does not open the export screen when nothing was selected", async () => {
    const props = showLibrary();
    await userEvent.click(screen.getByRole("button", { name: "Select for export" }));
    await userEvent.click(screen.getByRole("button", { name: "Done" }));
    expect(props.actions.exportSelection).not.toHaveBeenCalled();
  });

  // The details panel kept showing the selected item's tags from before the batch.
  it.each([
    ["every item tagged", null],
    ["a failure", "Media not found"],
  ])("loads the tags again after a batch tag: %s", async (_name, failure) => {
    host.on("add_sorvi_user_tag_batch_cmd", () => {
      if (failure) throw failure;
      return 2;
    });
    useAppStore.getState().toggleLibrarySelectedId(1);
    useAppStore.getState().toggleLibrarySelectedId(3);
    const props = showLibrary();
    await userEvent.type(screen.getByRole("textbox", { name: "Tag selected…" }), "trip");
    await userEvent.click(screen.getByRole("button", { name: "Apply tag" }));
    await waitFor(() => expect(props.actions.reloadUserTags).toHaveBeenCalledTimes(1));
    expect(props.actions.reload).toHaveBeenCalled();
  });

  // A selection of a whole large view went out one item per call.
  it("tags the whole selection in chunks, in order, and stops at the first failure", async () => {
    const selected = Array.from({ length: 2 * kBatchChunk + 10 }, (_, i) => 100_000 - i);
    host.on("add_sorvi_user_tag_batch_cmd", (args) => {
      if (host.callsOf("add_sorvi_user_tag_batch_cmd").length === 2) throw "database is locked";
      return (args.mediaIds as number[]).length;
    });
    useAppStore.getState().selectLibraryIds(selected);
    showLibrary();
    await userEvent.type(screen.getByRole("textbox", { name: "Tag selected…" }), " trip ");
    await userEvent.click(screen.getByRole("button", { name: "Apply tag" }));
    await waitFor(() => expect(host.messages).toEqual(["database is locked"]));
    expect(host.callsOf("add_sorvi_user_tag_batch_cmd")).toEqual([
      { mediaIds: selected.slice(0, kBatchChunk), tagValue: "trip" },
      { mediaIds: selected.slice(kBatchChunk, 2 * kBatchChunk), tagValue: "trip" },
    ]);
  });

  it("sets the kind of every selected item, updates the one shown, and clears the selection", async () => {
    host.answer({ set_media_capture_kind_batch_cmd: 2, get_media_item_by_id_cmd: makeItem(1, { captureKind: "document" }) });
    useAppStore.getState().toggleLibrarySelectedId(2);
    useAppStore.getState().toggleLibrarySelectedId(1);
    useAppStore.getState().setSelected(items[0]);
    const props = showLibrary();
    await userEvent.selectOptions(screen.getByLabelText("Capture kind for the selected items"), "document");
    await userEvent.click(screen.getByRole("button", { name: "Set kind" }));
    await waitFor(() => expect(useAppStore.getState().librarySelectedIds).toEqual([]));
    expect(host.callsOf("set_media_capture_kind_batch_cmd")).toEqual([{ mediaIds: [2, 1], kind: "document" }]);
    expect(props.actions.updateItem).toHaveBeenCalledWith(makeItem(1, { captureKind: "document" }));
  });
});

describe("views", () => {
  // The count and the cards stopped at the 1,200 items the page had loaded.
  it("counts the whole list as the catalogue does, and shows folders as the core groups them", async () => {
    const folders = completeFolderTiles([
      { label: "lib / 2024", count: 4200, thumbnails: ["/t/1.jpg", null] },
      { label: "lib / 2023", count: 800, thumbnails: [] },
    ]);
    const props = showLibrary({ mediaTotal: 9000, list: listOf(items, { total: 5000, videos: 40 }), folders });
    expect(screen.getByText("5,000 items")).toBeTruthy();
    expect(screen.getByText("4,960")).toBeTruthy();
    expect(screen.getByText("40")).toBeTruthy();
    await userEvent.click(screen.getByRole("button", { name: "Folders" }));
    expect(props.actions.setViewMode).toHaveBeenCalledWith("folders");
    const tiles = screen.getAllByRole("button", { name: /^lib \// });
    expect(tiles.map((t) => t.getAttribute("aria-label"))).toEqual(["lib / 2023", "lib / 2024"]);
    expect(within(tiles[1]).getByText("4,200 items")).toBeTruthy();
    await userEvent.click(tiles[1]);
    expect(props.actions.openFolder).toHaveBeenCalledWith("lib / 2024");
    expect(screen.getByRole("heading", { name: "lib / 2024" })).toBeTruthy();
  });

  // A search's first page is shown before every match is counted: the figures found so
  // far would pass for the count.
  it("shows no count while a search's matches are still counted", () => {
    showLibrary({ mediaTotal: 9000, list: listOf(items, { total: 120, videos: 2, counting: true }) });
    expect(screen.getByText("Counting…")).toBeTruthy();
    expect(screen.queryByText(/120|118/)).toBeNull();
    expect(screen.getAllByRole("button", { name: /^[abc]\.jpg$/ }).length).toBeGreaterThan(0);
  });

  // The first groups are drawn before the whole library is counted: a group not counted
  // yet shows no figure that could pass for its count. The tiles draw none of the
  // library's list, and at start they waited for it all the same.
  it.each([
    ["with the library's list", true],
    ["before the library's list comes", false],
  ])("shows every folder in order while the groups are counted, with no count for those not counted yet, %s", (_name, listed) => {
    useAppStore.getState().setLibraryViewMode("folders");
    const counted = { label: "lib / b", count: 7, thumbnails: ["/t/1.jpg"] };
    const folders = { labels: ["lib / c", "lib / b", "lib / a"], groups: new Map([[counted.label, counted]]), complete: false };
    showLibrary({ list: listed ? listOf(items) : null, folders });
    const tiles = screen.getAllByRole("button", { name: /^lib \// });
    expect(tiles.map((t) => t.getAttribute("aria-label"))).toEqual(["lib / a", "lib / b", "lib / c"]);
    expect(within(tiles[1]).getByText("7 items")).toBeTruthy();
    for (const pending of [tiles[0], tiles[2]]) {
      expect(within(pending).getByText("Counting…")).toBeTruthy();
      expect(within(pending).queryByText(/\d/)).toBeNull();
      expect(pending.getAttribute("aria-busy")).toBe("true");
    }
  });

  // Opening a folder showed the whole library's grid under its title until the folder's
  // own list came.
  it("shows an open folder's grid only once the list is the folder's", () => {
    useAppStore.getState().setLibraryViewMode("folders");
    useAppStore.getState().setLibraryOpenFolder("lib / 2024");
    showLibrary({ list: listOf(items) });
    expect(screen.getByRole("heading", { name: "lib / 2024" })).toBeTruthy();
    expect(screen.queryAllByRole("button", { name: /^[abc]\.jpg$/ })).toEqual([]);
  });

  // "192 items" stood over the four videos a chip had left.
  it("counts the items a filter left, not the library", () => {
    useAppStore.getState().setLibraryFilter({ mediaType: "video" });
    showLibrary({ mediaTotal: 192, filtersActive: true, list: listOf([items[1]]) });
    expect(screen.getByText("1 item")).toBeTruthy();
  });

  // Without the image-text model a search for what photos show found nothing and
  // did not say that only texts were searched.
  it.each([
    ["a search without the image-text model", "beach", false, true],
    ["a search with it", "beach", true, false],
    ["filters without a search", "", false, false],
  ])("says whether only texts were searched after %s", (_name, query, ready, told) => {
    useAppStore.getState().setSearchQuery(query);
    showLibrary({ mediaTotal: 3, imageSearchReady: ready, list: listOf([]) });
    const panel = screen.getByRole("region", { name: "Nothing matches" });
    expect(within(panel).queryByText(/needs the image-text model/) !== null).toBe(told);
  });

  // Stacks asked for the whole groups, about a kilobyte a member, before the first showed.
  it("asks for the groups' outline once when stacks show without them, not the whole groups", async () => {
    useAppStore.getState().setLibraryViewMode("stacks");
    const props = showLibrary();
    expect(screen.getByText("No stacks yet — Sorvi is loading duplicate groups…")).toBeTruthy();
    expect(props.actions.loadStacks).toHaveBeenCalledTimes(1);
    expect(props.actions.loadDuplicates).not.toHaveBeenCalled();
  });

  // A library without look-alikes said it was still loading its groups for good.
  it.each([
    ["before the analysis answers", { stacksAnalyzed: false, stacksLoading: true }, "No stacks yet — Sorvi is loading duplicate groups…"],
    ["while a later analysis runs", { stacksAnalyzed: true, stacksLoading: true }, "No stacks yet — Sorvi is loading duplicate groups…"],
    ["once the analysis found none", { stacksAnalyzed: true, stacksLoading: false }, "No stacks: Sorvi found no photos that look alike."],
  ])("says why no stacks show %s", (_name, state, said) => {
    useAppStore.getState().setLibraryViewMode("stacks");
    showLibrary(state);
    expect(screen.getByText(said)).toBeTruthy();
  });

  // A collapsed stack drew its grid all the same: a library of thousands of stacks laid
  // out thousands of grids before the first was shown.
  // The stacks read their members' whole items only when one is opened.
  it("names a stack's suggested best from its outline, and reads and draws its items once it is opened", async () => {
    useAppStore.getState().setLibraryViewMode("stacks");
    const member = (item: MediaItem) => ({ id: item.id, fileSize: item.fileSize ?? null, isProtected: false });
    const props = showLibrary({ stacks: [{ id: "g1", items: [member(items[2]), member(items[0])], bestId: 1, reason: "near_duplicate", confidence: "high" }] });
    expect(screen.getByText("Very similar")).toBeTruthy();
    expect(screen.getByText("Suggested best #2")).toBeTruthy();
    const stack = screen.getByRole("region", { name: "Stacks" });
    expect(within(stack).queryAllByRole("button", { name: items[0].fileName })).toEqual([]);
    expect(props.actions.loadStackItems).not.toHaveBeenCalled();
    await userEvent.click(screen.getByText("Very similar"));
    expect(props.actions.loadStackItems).toHaveBeenCalledWith([items[2].id, items[0].id]);
    await userEvent.dblClick(await within(stack).findByRole("button", { name: items[0].fileName }));
    // The viewer steps through the stack's whole items, in the stack's order.
    expect(props.actions.openLightbox).toHaveBeenLastCalledWith([items[2], items[0]], items[0]);
  });

  it("invites a new library to add a folder", () => {
    showLibrary({ mediaTotal: 0, list: listOf([]) });
    expect(screen.getByText(/Add a folder, run a scan/)).toBeTruthy();
    expect(screen.queryByRole("region", { name: "Nothing matches" })).toBeNull();
  });

  // A search or filter that matched nothing showed the new-library invitation.
  it("says that nothing matches in a library that has items, with the way back", async () => {
    const props = showLibrary({ mediaTotal: 3, list: listOf([]) });
    const panel = screen.getByRole("region", { name: "Nothing matches" });
    expect(screen.queryByText(/Add a folder, run a scan/)).toBeNull();
    await userEvent.click(within(panel).getByRole("button", { name: "Show all media" }));
    expect(props.actions.showAllMedia).toHaveBeenCalledTimes(1);
  });
});

describe("the details panel", () => {
  it("describes the selected item", async () => {
    host.answer({
      face_list_for_media: [
        { id: 1, mediaItemId: 1, bbox: [], personId: 4, personName: "Ann", matchConfidence: null, facePreviewPath: null },
        { id: 2, mediaItemId: 1, bbox: [], personId: null, personName: null, matchConfidence: null, facePreviewPath: null },
      ],
    });
    useAppStore.getState().setSelected(makeItem(1, { capturedAt: "2023-07-14T23:59:00", blurScore: 4.99, gpsLat: 60.1699, gpsLon: 24.9384 }));
    showLibrary({ advancedTools: true });
    const panel = screen.getByRole("complementary", { name: "img_1.jpg" });
    expect(within(panel).getByText(/July 14, 2023|14 July 2023/)).toBeTruthy();
    expect(within(panel).getByText("OK")).toBeTruthy();
    expect(within(panel).getByText("60.16990, 24.93840")).toBeTruthy();
    expect(await within(panel).findByText("Ann + 1 unidentified person")).toBeTruthy();
  });

  // The panel's labels were German and its date English.
  it("gives the capture date in the interface's language", () => {
    switchLanguage("de");
    useAppStore.getState().setSelected(makeItem(1, { capturedAt: "2023-07-14T23:59:00" }));
    showLibrary();
    expect(within(screen.getByRole("complementary", { name: "img_1.jpg" })).getByText("14. Juli 2023")).toBeTruthy();
  });

  // Without the image-text model "Find similar" failed and nothing on screen said so.
  it("says why labelling the selected item's scenes failed", async () => {
    host.on("run_ai_heuristic_one", () => {
      throw "Scene analysis failed: Could not download the image-text models";
    });
    useAppStore.getState().setSelected(items[0]);
    const props = showLibrary();
    await userEvent.click(screen.getByRole("button", { name: "Find similar" }));
    expect((await screen.findByRole("status")).textContent).toBe("Scene analysis failed: Could not download the image-text models");
    expect(props.actions.reload).not.toHaveBeenCalled();
  });

  it("reloads the list once the selected item's scenes are labelled, with nothing to tell", async () => {
    host.answer({ run_ai_heuristic_one: null });
    useAppStore.getState().setSelected(items[0]);
    const props = showLibrary();
    await userEvent.click(screen.getByRole("button", { name: "Find similar" }));
    await waitFor(() => expect(props.actions.reload).toHaveBeenCalledTimes(1));
    expect(host.callsOf("run_ai_heuristic_one")).toEqual([{ mediaId: 1 }]);
    expect(screen.queryByRole("status")).toBeNull();
  });

  it("adds the drafted tag to the selected item", async () => {
    host.answer({ add_sorvi_user_tag_cmd: 5 });
    useAppStore.getState().setSelected(items[0]);
    const props = showLibrary({ tagDraft: " beach " });
    await userEvent.type(screen.getByRole("textbox", { name: "Add tag…" }), "{Enter}");
    await waitFor(() => expect(props.actions.setTagDraft).toHaveBeenCalledWith(""));
    expect(host.callsOf("add_sorvi_user_tag_cmd")).toEqual([{ mediaId: 1, tagValue: "beach" }]);
    expect(props.actions.reloadUserTags).toHaveBeenCalled();
  });
});
