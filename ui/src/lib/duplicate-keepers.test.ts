import { describe, expect, it } from "vitest";
import { makeItem } from "@/testing/data";
import type { DuplicateGroup } from "@/types/records";
import { extrasOf, keeperOf, keepersAfterAnalysis, recoverableBytes, recoverableBytesOfGroups, withManualKeeper } from "./duplicate-keepers";

const group = (id: string, ids: number[], bestId: number | null = null): DuplicateGroup => ({
  id,
  items: ids.map((n) => makeItem(n, { fileSize: n * 100 })),
  bestId,
  reason: "exact_duplicate",
confidence: "high",
});

describe("keeperOf", () => {
  it.each([
    ["the chosen keeper", { g: 3 }, 2, 3],
    ["the best item without a choice", {}, 2, 2],
    ["the first item without a best one", {}, null, 1],
  ])("takes %s", (_, keepers, bestId, want) => {
    expect(keeperOf(group("g", [1, 2, 3], bestId), keepers)).toBe(want);
  });

  it("has none for an empty group", () => {
    expect(keeperOf(group("g", []), {})).toBeNull();
  });
});

describe("keepersAfterAnalysis", () => {
  it("finds the user's choices again in groups with new ids, and suggests the rest", () => {
    const groups = [group("new-1", [1, 2, 3], 1), group("new-2", [4, 5], 4), group("new-3", [6, 7])];
    expect(keepersAfterAnalysis(groups, [2, 5, 99])).toEqual({ "new-1": 2, "new-2": 5, "new-3": 6 });
  });

  it("takes the first chosen item of a group that holds two", () => {
    expect(keepersAfterAnalysis([group("g", [1, 2, 3], 1)], [3, 2])).toEqual({ g: 2 });
  });
});

describe("withManualKeeper", () => {
  it("replaces an earlier choice in the same group and keeps choices elsewhere", () => {
    expect(withManualKeeper([1, 9], group("g", [1, 2, 3]), 3)).toEqual([9, 3]);
  });
});

describe("recoverableBytes and extrasOf", () => {
  it("count every item but the keeper, a missing size as nothing", () => {
    const g = group("g", [1, 2, 3]);
    g.items[2].fileSize = null;
    expect(recoverableBytes(g, 1)).toBe(200);
    expect(recoverableBytes(g, null)).toBe(300);
  });

  // "Space to recover" counted favourites, which never move.
  it("leave favourites out of what moves and of the space it frees", () => {
    const g = group("g", [1, 2, 3]);
    g.items[1].isProtected = true;
    const extras = extrasOf(g, 3);
    expect(extras.archive.map((i) => i.id)).toEqual([1]);
    expect(extras.protectedKept.map((i) => i.id)).toEqual([2]);
    expect(recoverableBytes(g, 3)).toBe(100);
    expect(recoverableBytesOfGroups([g], { g: 3 })).toBe(100);
  });
});

// "Space to recover" added a file once per group it was in: exact, similar and burst.
describe("recoverableBytesOfGroups", () => {
  const withReason = (g: DuplicateGroup, reason: string) => ({ ...g, reason });
  it.each([
    ["disjoint groups add up", [group("a", [1, 2]), group("b", [3, 4])], {}, 200 + 400],
    ["a file in an exact, a similar and a burst group counts once", [group("e", [1, 2]), withReason(group("n", [1, 2, 3]), "near_duplicate"), withReason(group("b", [3, 2]), "burst")], {}, 200 + 300],
    ["a keeper in one group but an extra in another still counts once", [group("e", [1, 2]), group("n", [2, 1], 2)], {}, 100 + 200],
    ["chosen keepers are left out", [group("e", [1, 2, 3])], { e: 3 }, 100 + 200],
    ["no groups", [], {}, 0],
  ])("%s", (_name, groups, keepers, want) => {
    expect(recoverableBytesOfGroups(groups, keepers)).toBe(want);
  });
});
