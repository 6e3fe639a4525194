import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useAppStore } from "@/store/app-store";
import { makeItem } from "@/testing/data";
import type { FakeHost } from "@/testing/fake-host";
import { freshState } from "@/testing/fresh-state";
import { analyzeDuplicates, loadDuplicateGroups, loadGroupItems, outlineDuplicates, setDuplicateKeeper } from "./duplicate-actions";
import { patchShell, shell } from "./shell-store";

let host: FakeHost;
const groups = [{ id: "g1", items: [makeItem(1), makeItem(2)], bestId: 1, reason: "exact_duplicate", confidence: "high" }];

beforeEach(() => {
  host = freshState();
  host.answer({ get_duplicate_groups: groups });
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

const read = () => useAppStore.getState().duplicates.length > 0;

// Lets the answer arrive and whatever follows it settle, without the page's idle time.
const settle = () => vi.advanceTimersByTimeAsync(10);

describe("reading the groups' answer", () => {
  it.each([
    { case: "on the home screen", tab: "home" as const, view: "grid" as const },
    { case: "on the clean-up screen", tab: "cleanup" as const, view: "grid" as const },
    { case: "on the stacks", tab: "library" as const, view: "stacks" as const },
  ])("reads it as soon as it arrives $case", async ({ tab, view }) => {
    useAppStore.getState().setTab(tab);
    useAppStore.getState().setLibraryViewMode(view);
    void analyzeDuplicates();
    await settle();
    expect(read()).toBe(true);
    expect(shell().loading).toBe(false);
  });

  it.each([
    { case: "a screen that shows them is chosen", wanted: () => useAppStore.getState().setTab("cleanup") },
    { case: "the library switches to its stacks", wanted: () => useAppStore.getState().setLibraryViewMode("stacks") },
    { case: "a view asks for the groups", wanted: () => void loadDuplicateGroups() },
    { case: "the page is idle", wanted: () => vi.advanceTimersByTime(2000) },
  ])("holds it on another screen until $case", async ({ wanted }) => {
    useAppStore.getState().setTab("library");
    void analyzeDuplicates();
    await settle();
    expect(read()).toBe(false);
    expect(shell().loading).toBe(true);
    wanted();
    await settle();
    expect(read()).toBe(true);
    expect(shell().loading).toBe(false);
    // A view that joined the held analysis sent no second one.
    expect(host.callsOf("get_duplicate_groups")).toHaveLength(1);
  });

  it("passes a failure on at once, wherever the page is", async () => {
    host.on("get_duplicate_groups", () => {
      throw "database is locked";
    });
    useAppStore.getState().setTab("map");
    void analyzeDuplicates();
    await settle();
    expect(shell().loading).toBe(false);
    expect(read()).toBe(false);
  });
});

describe("the groups' outline", () => {
  const outline = [{ id: "g1", items: [1, 2].map((id) => ({ id, fileSize: 1000, isProtected: false })), bestId: 1, reason: "exact_duplicate", confidence: "high" }];

  it("is asked for once while on its way, and gives the figures and the keepers", async () => {
    host.answer({ get_duplicate_outline: outline });
    void outlineDuplicates();
    void outlineDuplicates();
    await settle();
    expect(host.callsOf("get_duplicate_outline")).toEqual([{ nearThreshold: 10 }]);
    expect(useAppStore.getState().duplicateOutline).toEqual(outline);
    expect(shell()).toMatchObject({ duplicateKeepers: { g1: 1 }, outlineAnalyzed: true, outlineVersion: 0, outlineLoading: false });
    // The whole groups are not asked for.
    expect(host.callsOf("get_duplicate_groups")).toEqual([]);
  });

  const outlined = () => useAppStore.getState().duplicateOutline.length > 0;

  it.each([
    { case: "the home screen is chosen", wanted: () => useAppStore.getState().setTab("home") },
    { case: "the library switches to its stacks", wanted: () => useAppStore.getState().setLibraryViewMode("stacks") },
    { case: "a view asks for the outline", wanted: () => void outlineDuplicates() },
    { case: "the page is idle", wanted: () => vi.advanceTimersByTime(2000) },
  ])("is held on another screen until $case", async ({ wanted }) => {
    host.answer({ get_duplicate_outline: outline });
    useAppStore.getState().setTab("library");
    void outlineDuplicates();
    await settle();
    expect(outlined()).toBe(false);
    expect(shell().outlineLoading).toBe(true);
    wanted();
    await settle();
    expect(outlined()).toBe(true);
    expect(shell().outlineLoading).toBe(false);
    expect(host.callsOf("get_duplicate_outline")).toHaveLength(1);
  });

  it("held beside the whole groups, each is released by its own asker", async () => {
    host.answer({ get_duplicate_outline: outline });
    useAppStore.getState().setTab("map");
    void analyzeDuplicates();
    void outlineDuplicates();
    await settle();
    void loadDuplicateGroups();
    await settle();
    expect(read()).toBe(true);
    expect(shell().outlineLoading).toBe(true);
    void outlineDuplicates();
    await settle();
    expect(shell().outlineLoading).toBe(false);
    expect(host.callsOf("get_duplicate_outline")).toHaveLength(1);
  });

  it("keeps the keeper the user chose in the whole groups", async () => {
    useAppStore.getState().setTab("cleanup");
    await analyzeDuplicates();
    setDuplicateKeeper("g1", 2);
    host.answer({ get_duplicate_outline: outline });
    patchShell({ libraryVersion: 1 });
    await outlineDuplicates();
    expect(shell().duplicateKeepers).toEqual({ g1: 2 });
  });

  it("follows the whole groups when they are read", async () => {
    useAppStore.getState().setTab("cleanup");
    await analyzeDuplicates();
    expect(useAppStore.getState().duplicateOutline).toEqual([
      { id: "g1", items: [1, 2].map((id) => ({ id, fileSize: 1000, isProtected: false })), bestId: 1, reason: "exact_duplicate", confidence: "high" },
    ]);
    expect(shell().outlineVersion).toBe(0);
  });
});

describe("a group's whole items", () => {
  it("come in the group's order, without the members gone from the library", async () => {
    host.on("get_media_filtered", () => [makeItem(3), makeItem(1)]);
    await expect(loadGroupItems([1, 2, 3])).resolves.toEqual([makeItem(1), makeItem(3)]);
    expect(host.callsOf("get_media_filtered")).toEqual([{ req: { offset: 0, limit: 3, sortBy: "date", ascending: true, filter: { idIn: [1, 2, 3] } } }]);
  });
});
