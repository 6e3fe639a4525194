import { describe, expect, it } from "vitest";
import { t } from "@/lib/i18n/i18n";
import { makeItem } from "@/testing/data";
import type { MediaFilter } from "@/types/records";
import {
  activeQuickChip,
  filterSummaryText,
  quickChipFilter,
  sortOptionIndex,
  withChosenText,
  withMinBlur,
  withPersonToggled,
  withTypedText,
  type SummaryInputs,
} from "./library-filters";
import { nearbyItems } from "./nearby";

describe("quick chips", () => {
  it.each<[string, MediaFilter, boolean, string | null]>([
    ["photos", { mediaType: "photo" }, true, "photos"],
    ["videos", { mediaType: "video" }, true, "videos"],
    ["people", { hasPeople: true }, true, "people"],
    ["moments", { smartLabel: "wedding" }, true, "moments"],
    ["another label", { smartLabel: "beach" }, true, null],
    ["favorites", { isProtected: true }, true, "favorites"],
    ["an inactive filter", { mediaType: "photo" }, false, null],
    ["an empty filter marked active", {}, true, null],
  ])("%s", (_name, filter, active, want) => {
    expect(activeQuickChip(filter, active, "wedding")).toBe(want);
  });

  it("applies the first taxonomy label for moments, or nothing without one", () => {
    expect(quickChipFilter("moments", "wedding")).toEqual({ smartLabel: "wedding" });
    expect(quickChipFilter("moments", null)).toEqual({});
    expect(quickChipFilter("favorites", null)).toEqual({ isProtected: true });
  });
});

describe("filterSummaryText", () => {
  const base: SummaryInputs = {
    filter: {},
    filtersActive: false,
    utilityView: "personal",
    separateUtilityCaptures: true,
    people: [{ id: 7, displayName: "Ann" }],
    labelName: (slug) => `label:${slug}`,
  };
  it.each<[string, Partial<SummaryInputs>, string]>([
    ["nothing applied", {}, "Hiding screenshots, scans & reference"],
    ["nothing applied without separation", { separateUtilityCaptures: false }, "Showing all media"],
    ["photos", { filter: { mediaType: "photo" }, filtersActive: true }, "Photos only · Hiding screenshots, scans & reference"],
    ["a person", { filter: { personId: 7 }, filtersActive: true, separateUtilityCaptures: false }, "Ann"],
    ["an unknown person", { filter: { personId: 9 }, filtersActive: true }, "Hiding screenshots, scans & reference · Selected person"],
    ["a smart label", { filter: { smartLabel: "beach" }, filtersActive: true, utilityView: "everything", separateUtilityCaptures: false }, "label:beach"],
    ["another condition", { filter: { placeCity: "Oslo" }, filtersActive: true, separateUtilityCaptures: false }, "Filtered"],
    ["a filter marked inactive", { filter: { mediaType: "photo" }, separateUtilityCaptures: false }, "Showing all media"],
  ])("%s", (_name, overrides, want) => {
    expect(filterSummaryText({ ...base, ...overrides }, t)).toBe(want);
  });
});

describe("pending filter edits", () => {
  it("keeps typed text as typed and drops blank text with what depends on it", () => {
    expect(withTypedText({}, "placeCity", "New York")).toEqual({ placeCity: "New York" });
    expect(withTypedText({ placeCountry: "US", placeCity: "Boston" }, "placeCountry", "   ")).toEqual({});
    expect(withTypedText({ userTag: "x" }, "userTag", "")).toEqual({});
  });

  it("stores a chosen country trimmed and forgets the city", () => {
    expect(withChosenText({ placeCity: "Paris" }, "placeCountry", " France ")).toEqual({ placeCountry: "France" });
  });

  it("keeps people sorted and never keeps a single person id", () => {
    let filter: MediaFilter = { personId: 5 };
    filter = withPersonToggled(filter, 3);
    expect(filter).toEqual({ personIds: [3, 5] });
    filter = withPersonToggled(filter, 5);
    filter = withPersonToggled(filter, 3);
    expect(filter).toEqual({});
  });

  it.each([
    ["12.5", { minBlur: 12.5 }],
    ["", {}],
    ["abc", {}],
  ])("min blur %j", (text, want) => {
    expect(withMinBlur({ minBlur: 1 }, text)).toEqual(want);
  });
});

describe("sorting and nearby items", () => {
  it("finds the option of a key and direction", () => {
    expect(sortOptionIndex("captured_at", true)).toBe(1);
    expect(sortOptionIndex("highlight_score", false)).toBe(7);
    expect(sortOptionIndex("captured_at", undefined as unknown as boolean)).toBe(-1);
  });

  it("offers other items of the same month, else the first others", () => {
    const items = [
      makeItem(1, { capturedAt: "2024-05-01" }),
      makeItem(2, { capturedAt: "2024-04-01" }),
      makeItem(3, { capturedAt: "2024-05-09" }),
      makeItem(4, { capturedAt: null }),
    ];
    expect(nearbyItems(items, items[0]).map((i) => i.id)).toEqual([3]);
    expect(nearbyItems(items, items[3]).map((i) => i.id)).toEqual([1, 2, 3]);
    expect(nearbyItems(items, null)).toEqual([]);
  });
});
