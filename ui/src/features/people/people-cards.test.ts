import { describe, expect, it } from "vitest";
import { makeTrombinoscopeRow as makeRow } from "@/testing/data";
import type { TrombinoscopeRow } from "@/types/records";
import { keepSelection, matchesChip, peopleCounters, socialGroupOf, visibleRows, type PeopleChip } from "./people-cards";
import { faceCrop, frequentMoments, seenText } from "./person-details";

const named = (id: number, displayName: string, socialCategory?: string) =>
  makeRow({ personId: id, displayName, representativeFaceId: id, socialCategory });
const cluster = (face: number, ids: number[]) =>
  makeRow({ rowKind: "unnamed_cluster", personId: null, displayName: null, representativeFaceId: face, faceInstanceIds: ids, faceCount: ids.length });

describe("family and friends", () => {
  it.each([
    ["a family word as a whole word", named(1, "Grandma Rose"), "family"],
    ["a family word inside another word is no family word", named(2, "Momentum Max"), "friends"],
    ["any other name", named(3, "Bob"), "friends"],
    ["a saved category wins over the name", named(4, "Grandma Rose", "friends"), "friends"],
    ["a saved category read without case or blanks", named(5, "Bob", " Family "), "family"],
    ["other is neither", named(6, "Dad", "other"), "other"],
    ["an unknown saved category falls back to the name", named(7, "Dad", "colleagues"), "family"],
    ["a cluster is neither", cluster(8, [8]), null],
  ])("%s", (_name, row, group) => {
    expect(socialGroupOf(row)).toBe(group);
  });
});

describe("the wall's filters", () => {
  const rows = [named(1, "Ann"), named(2, "Grandma Rose"), named(3, "Hanna Unnberg"), named(4, "Ola", "other"), cluster(10, [10, 11]), cluster(12, [12])];
  const names = (shown: TrombinoscopeRow[]) => shown.map((r) => r.displayName ?? `#${r.representativeFaceId}`);

  it.each<[PeopleChip, string[]]>([
    ["all", ["Ann", "Grandma Rose", "Hanna Unnberg", "Ola", "#10", "#12"]],
    ["named", ["Ann", "Grandma Rose", "Hanna Unnberg", "Ola"]],
    ["review", ["#10", "#12"]],
    ["families", ["Grandma Rose"]],
    ["friends", ["Ann", "Hanna Unnberg"]],
    ["otherSocial", ["Ola", "#10", "#12"]],
  ])("chip %s", (chip, expected) => {
    expect(names(rows.filter((r) => matchesChip(r, chip)))).toEqual(expected);
  });

  it("finds unnamed groups by the word unnamed, and people by name", () => {
    expect(names(visibleRows(rows, { search: " UNN ", chip: "all", sort: "recent" }))).toEqual(["Hanna Unnberg", "#10", "#12"]);
    expect(names(visibleRows(rows, { search: "rose", chip: "all", sort: "recent" }))).toEqual(["Grandma Rose"]);
  });

  it("sorts by name without case or accents, and by photos", () => {
    const people = [named(1, "émile"), named(2, "Zoe"), named(3, "adam"), makeRow({ displayName: null, representativeFaceId: 9 })];
    expect(visibleRows(people, { search: "", chip: "all", sort: "name" }).map((r) => r.displayName)).toEqual([null, "adam", "émile", "Zoe"]);
    const counted = [makeRow({ faceCount: 1, displayName: "a" }), makeRow({ faceCount: 5, displayName: "b" })];
    expect(visibleRows(counted, { search: "", chip: "all", sort: "photos" }).map((r) => r.displayName)).toEqual(["b", "a"]);
  });

  it("counts the wall", () => {
    expect(peopleCounters(rows, { faceCount: 40, unnamedFaceCount: 5000, photosWithFaces: 31 })).toEqual({
      found: 6,
      named: 4,
      unnamedGroups: 2,
      photosWithFaces: 31,
      facesToReview: 5000,
      facesGrouped: 3,
      family: 1,
      friends: 2,
      other: 3,
    });
  });
});

describe("the selected card across reloads", () => {
  it("keeps the card with the same faces, else the first shown, else none", () => {
    const before = cluster(10, [10, 11]);
    const reloaded = [named(1, "Ann"), cluster(10, [10, 11])];
    expect(keepSelection(reloaded, before)).toBe(reloaded[1]);
    expect(keepSelection([named(1, "Ann"), cluster(10, [10, 11, 12])], before)?.displayName).toBe("Ann");
    expect(keepSelection([], before)).toBeNull();
  });
});

describe("the side panel's figures", () => {
  const tags = (...labels: string[]) => JSON.stringify(labels.map((label) => ({ label, score: 0.5 })));
  it("orders moments by how often they occur, ties in first-seen order", () => {
    expect(frequentMoments([{ sceneTags: tags("beach", "dining") }, { sceneTags: tags("dining", "hiking") }, { sceneTags: tags("hiking") }])).toEqual([
      "dining",
      "hiking",
      "beach",
    ]);
  });

  it("reads first and last seen from the date as written", () => {
    expect(seenText("2024-01-01T00:30:00+14:00", false, "en-US")).toBe("Jan 2024");
    expect(seenText("2023-12-31T23:30:00-10:00", true, "en-US")).toBe("Dec 31, 2023");
    expect(seenText(null, false)).toBeNull();
  });

  it.each([
    ["a face in a picture of its item's size", [100, 50, 40, 40], { width: 400, height: 300 }, { width: 400, height: 300 }, { width: 3584, height: 2688, left: -915, top: -467 }],
    ["a thumbnail at a quarter of the item's size", [100, 50, 40, 40], { width: 1600, height: 1200 }, { width: 400, height: 300 }, { width: 14336, height: 10752, left: -915, top: -467 }],
    ["an item of unknown size", [100, 50, 40, 40], { width: null, height: null }, { width: 400, height: 300 }, { width: 3584, height: 2688, left: -915, top: -467 }],
  ])("crops %s to a square around the face", (_name, bbox, source, natural, crop) => {
    const got = faceCrop(bbox, source, natural, 320)!;
    expect({ width: Math.round(got.width), height: Math.round(got.height), left: Math.round(got.left), top: Math.round(got.top) }).toEqual(crop);
  });

  it("has no crop without a box or before the picture is known", () => {
    expect(faceCrop([1, 2, 3], { width: 10, height: 10 }, { width: 10, height: 10 }, 320)).toBeNull();
    expect(faceCrop([1, 2, 3, 4], { width: 10, height: 10 }, { width: 0, height: 0 }, 320)).toBeNull();
  });
});
