import { beforeEach, describe, expect, it, vi } from "vitest";
import { makeItem } from "@/testing/data";
import { resetAppStore, useAppStore } from "./app-store";

const store = () => useAppStore.getState();

// Counts how often subscribers are woken while fn runs.
function wakes(fn: () => void): number {
  const listener = vi.fn();
  const unsubscribe = useAppStore.subscribe(listener);
  fn();
  unsubscribe();
  return listener.mock.calls.length;
}

describe("app store", () => {
  beforeEach(() => resetAppStore());

  it("starts on the home tab with the documented defaults", () => {
    expect(store()).toMatchObject({
      tab: "home",
      sortBy: "captured_at",
      sortAsc: false,
      dupThreshold: 10,
      libraryUtilityView: "personal",
      libraryViewMode: "grid",
      timeBrowseScope: "day",
      settings: null,
      items: [],
    });
  });

  it.each([
    ["the same tab", () => store().setTab("home")],
    ["an equal but new empty filter", () => store().setLibraryFilter({})],
    ["an equal filter whose absent key is undefined", () => store().setLibraryFilter({ placeCity: undefined })],
    ["an equal item list", () => store().setItems([])],
    ["the same sort", () => store().setSort("captured_at", false)],
    ["clearing an empty selection", () => store().clearLibrarySelectedIds()],
  ])("wakes no subscriber when writing %s", (_name, write) => {
    expect(wakes(write)).toBe(0);
  });

  it("wakes subscribers once per changing write and merges partial updates", () => {
    store().setLibraryFilter({ placeCountry: "Finland" });
    expect(wakes(() => store().setSort("file_name", true))).toBe(1);
    expect(store()).toMatchObject({ sortBy: "file_name", sortAsc: true, libraryFilter: { placeCountry: "Finland" } });
    expect(wakes(() => store().setItems([makeItem(1)]))).toBe(1);
    expect(wakes(() => store().setItems([makeItem(1)]))).toBe(0);
  });

  it.each([
    [{ scope: "month", monthKey: "2024-05", year: 2024 }, { timeBrowseScope: "month", timeMonthKey: "2024-05", timeBrowseYear: null }],
    [{ scope: "year", monthKey: "2024-05", year: 2024 }, { timeBrowseScope: "year", timeMonthKey: null, timeBrowseYear: 2024 }],
    [{ scope: "year" }, { timeBrowseScope: "year", timeMonthKey: null, timeBrowseYear: null }],
    [{ scope: "day", monthKey: "2024-05", year: 2024 }, { timeBrowseScope: "day", timeMonthKey: null, timeBrowseYear: null }],
  ] as const)("setTimeBrowse(%j) keeps only what the scope uses", (browse, want) => {
    store().setTimeBrowse(browse);
    expect(store()).toMatchObject(want);
  });

  it("writes nothing when setTimeBrowse repeats the current browse", () => {
    store().setTimeBrowse({ scope: "month", monthKey: "2024-05" });
    expect(wakes(() => store().setTimeBrowse({ scope: "month", monthKey: "2024-05", year: 1999 }))).toBe(0);
  });

  it("toggles selected ids in and out, keeping the order of selection", () => {
    for (const id of [3, 1, 2, 1]) store().toggleLibrarySelectedId(id);
    expect(store().librarySelectedIds).toEqual([3, 2]);
  });
});
