import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useAppStore } from "@/store/app-store";
import { makeItem } from "@/testing/data";
import type { FakeHost } from "@/testing/fake-host";
import { freshState } from "@/testing/fresh-state";
import { analyzeDuplicates, loadDuplicateGroups } from "./duplicate-actions";
import { shell } from "./shell-store";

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
