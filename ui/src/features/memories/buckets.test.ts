import { describe, expect, it } from "vitest";
import { makeBucketSummary, makeItem } from "@/testing/data";
import { bucketFilter, bucketMediaQuery, bucketOf, dateRangeOf } from "./buckets";

const names = {
  label: (slug: string) => `L:${slug}`,
  month: (key: string) => `M:${key}`,
  items: (count: number) => `I:${count}`,
  photosAndVideos: (count: number) => `PV:${count}`,
  eventScore: (items: string, score: string) => `${items} · S:${score}`,
};

const covers = [makeItem(3, { placeCity: " Oslo", placeCountry: "Norway " }), makeItem(1), makeItem(7), makeItem(9)];

describe("buckets the core counted", () => {
  it.each([
    ["a labelled month", { sceneLabel: "beach" }, { title: "L:beach", subtitle: "M:2024-05", sceneSlug: "beach", tagSlugs: ["beach"], monthKey: "2024-05" }],
    [
      "an unlabelled month",
      { id: "timeline:2024-05|_general", sceneLabel: null, itemCount: 4 },
      { title: "M:2024-05", subtitle: "I:4", sceneSlug: null, tagSlugs: [] },
    ],
    ["a place", { id: "place:Oslo, Norway", kind: "places", monthKey: null, sceneLabel: null, placeKey: "Oslo, Norway", itemCount: 3 }, { title: "Oslo, Norway", subtitle: "I:3", placeKey: "Oslo, Norway", monthKey: null }],
    ["a moment", { id: "moment:hiking", kind: "moments", monthKey: null, sceneLabel: "hiking", itemCount: 3 }, { title: "L:hiking", subtitle: "PV:3", tagSlugs: ["hiking"] }],
    [
      "a trip with its place",
      { id: "trip:trip:1", kind: "trips", sceneLabel: null, title: "Oslo", placeLabel: "Oslo, Norway", mediaIds: [1, 2] },
      { title: "Oslo", subtitle: "Oslo, Norway", mediaIds: [1, 2], monthKey: null },
    ],
    ["a trip without one", { kind: "trips", sceneLabel: null, title: "2024-05-01", itemCount: 2 }, { subtitle: "I:2" }],
    ["an event", { kind: "events", sceneLabel: null, title: "Party", itemCount: 12, score: 483.6 }, { subtitle: "I:12 · S:484", sceneSlug: null }],
  ] as const)("names %s", (_name, overrides, expected) => {
    expect(bucketOf(makeBucketSummary(overrides as never), names)).toMatchObject(expected);
  });

  it("takes its figures over every item and its first cover as the cover", () => {
    const bucket = bucketOf(makeBucketSummary({ itemCount: 5, photoCount: 3, videoCount: 2, faceCount: 7, covers }), names);
    expect(bucket).toMatchObject({ itemCount: 5, photos: 3, videos: 2, faces: 7 });
    expect(bucket.cover?.id).toBe(3);
    expect(bucket.extraCovers.map((item) => item.id)).toEqual([1, 7, 9]);
    expect(bucketOf(makeBucketSummary(), names).cover).toBeNull();
  });

  it("asks for a bucket's media by its keys", () => {
    const moment = bucketOf(makeBucketSummary({ kind: "moments", monthKey: null, sceneLabel: "hiking" }), names);
    expect(bucketMediaQuery(moment, { hasPeople: true }, 0, 40)).toEqual({
      kind: "moments",
      monthKey: null,
      sceneLabel: "hiking",
      placeKey: null,
      mediaIds: [],
      filter: { hasPeople: true },
      offset: 0,
      limit: 40,
    });
  });
});

describe("bucket filters", () => {
  const base = { hasPeople: true };
  it.each([
    ["a labelled month", {}, { hasPeople: true, capturedAfter: "2024-05-01", capturedBefore: "2024-05-31", smartLabel: "beach" }],
    ["a leap February", { monthKey: "2024-02", sceneLabel: null }, { hasPeople: true, capturedAfter: "2024-02-01", capturedBefore: "2024-02-29" }],
    [
      "a place, with its place and its dates",
      { kind: "places", placeKey: "Oslo, Norway", firstCapturedAt: "2024-01-02T09:00:00", lastCapturedAt: "2024-03-02T09:00:00", covers },
      { hasPeople: true, capturedAfter: "2024-01-02", capturedBefore: "2024-03-02", placeCity: "Oslo", placeCountry: "Norway" },
    ],
    ["an undated place", { kind: "places", placeKey: "Oslo, Norway", firstCapturedAt: null, lastCapturedAt: null, covers }, { hasPeople: true, placeCity: "Oslo", placeCountry: "Norway" }],
    ["a moment", { kind: "moments", monthKey: null, sceneLabel: "hiking" }, { hasPeople: true, smartLabel: "hiking" }],
    ["an event", { kind: "events", sceneLabel: null, mediaIds: [4, 5] }, { hasPeople: true, idIn: [4, 5] }],
  ] as const)("%s", (_name, overrides, filter) => {
    expect(bucketFilter(bucketOf(makeBucketSummary(overrides as never), names), base)).toEqual(filter);
  });
});

describe("date range texts", () => {
  it.each([
    ["no capture time", [null, "2024"], "-"],
    ["one day", ["2024-05-03T01:00:00", "2024-05-03T23:59:00"], "3 May 2024"],
    ["several days of a year", ["2024-01-30T10:00:00", "2024-06-09T10:00:00"], "30 Jan - 9 Jun 2024"],
    // A range over years read as one year: "22 Jan - 21 Dec 2023" for 2012 to 2023.
    ["days of several years", ["2012-01-22T10:00:00", "2023-12-21T10:00:00"], "22 Jan 2012 - 21 Dec 2023"],
  ] as const)("%s", (_name, [first, last], text) => {
    expect(dateRangeOf(first, last, "en-GB")).toBe(text);
  });
});
