import { describe, expect, it } from "vitest";
import { makeHomeStats, makeItem } from "@/testing/data";
import type { HomeStats } from "@/types/records";
import { healthGradeKey, healthRows, inboxItems, libraryHealthScore, orbitCountText, recoverText, topPlacesCount } from "./home-figures";

const stats = (overrides: Partial<HomeStats> = {}) => makeHomeStats({ mediaCount: 10, photoCount: 8, videoCount: 2, libraryHealthScore: 80, ...overrides });

describe("count texts", () => {
  it.each([
    [0, "0"],
    [999, "999"],
    [1000, "1k"],
    [1050, "1.1k"],
    [12345, "12.3k"],
    [100000, "100k"],
  ])("the orbit writes %d as %s", (count, want) => {
    expect(orbitCountText(count)).toBe(want);
  });

  it.each([
    [0, "0 MB"],
    [0.4, "410 MB"],
    [1, "1.0 GB"],
    [2.25, "2.3 GB"],
  ])("storage to recover of %d GB reads %s", (gb, want) => {
    expect(recoverText(gb)).toBe(want);
  });
});

describe("library health", () => {
  it.each([
    [100, "home.healthGreat"],
    [75, "home.healthGreat"],
    [74, "home.healthGood"],
    [50, "home.healthGood"],
    [49, "home.healthReview"],
    [null, "home.healthReview"],
  ])("score %j grades %s", (score, want) => {
    expect(healthGradeKey(score)).toBe(want);
  });

  it("shows dashes and flags nothing without statistics", () => {
    expect(healthRows(null, 0)).toEqual([
      { label: "home.healthDupes", value: "home.healthDupesReady", needsReview: false },
      { label: "home.healthBlur", value: null, needsReview: false },
      { label: "home.healthMissingDates", value: null, needsReview: false },
      { label: "home.healthUnnamedFaces", value: null, needsReview: false },
    ]);
  });

  // The score counted the copies of identical files the core knows of, while the row
  // beside it and the clean-up counted the duplicates of every group found.
  it.each([
    ["the core's own count", 65, 65, 90],
    ["the groups found, more than the identical copies", 65, 400, 81],
    ["no duplicate left", 65, 0, 91],
    ["at most 35 points for duplicates", 0, 10_000, 56],
  ])("scores the duplicates by %s", (_name, identicalCopies, duplicatesCount, score) => {
    // The core's score: 100 less 1 point for 65 identical copies, 9 for blurry photos.
    const core = stats({ duplicateExtraFiles: identicalCopies, libraryHealthScore: 100 - Math.floor(identicalCopies / 40) - 9 });
    expect(libraryHealthScore(core, duplicatesCount)).toBe(score);
  });

  it("has no score without statistics", () => {
    expect(libraryHealthScore(null, 3)).toBeNull();
  });

  it("flags each row past its threshold", () => {
    const rows = healthRows(stats({ blurryPhotoCount: 11, missingDateCount: 51, unnamedFacesCount: 21 }), 3);
    expect(rows.map((r) => [r.value, r.needsReview])).toEqual([
      [3, true],
      [11, true],
      [51, true],
      [21, true],
    ]);
    const calm = healthRows(stats({ blurryPhotoCount: 10, missingDateCount: 50, unnamedFacesCount: 20 }), 0);
    expect(calm.map((r) => r.needsReview)).toEqual([false, false, false, false]);
  });
});

describe("inbox and orbit", () => {
  const labelled = (id: number) => makeItem(id, { sceneTags: '[{"label":"beach","score":0.9}]' });

  it("prefers items without scene labels", () => {
    const items = [labelled(1), makeItem(2, { sceneTags: "[]" }), labelled(3), makeItem(4, { sceneTags: null })];
    expect(inboxItems(items).map((i) => i.id)).toEqual([2, 4]);
  });

  it("falls back to the first five items", () => {
    const items = [1, 2, 3, 4, 5, 6].map(labelled);
    expect(inboxItems(items).map((i) => i.id)).toEqual([1, 2, 3, 4, 5]);
    expect(inboxItems([])).toEqual([]);
  });

  it("sums the three most frequent places", () => {
    expect(topPlacesCount(null)).toBeNull();
    expect(topPlacesCount(stats())).toBeNull();
    const places: [string, number][] = [["Paris", 5], ["Oslo", 3], ["Rome", 2], ["Lima", 9]];
    expect(topPlacesCount(stats({ topPlaces: places }))).toBe(10);
  });
});
