import { describe, expect, it } from "vitest";
import { makeItem } from "@/testing/data";
import type { EventAlbum, MediaItem, TripCluster } from "@/types/records";
import { bucketFilter, bucketItems, buildBuckets, dateRangeText, type BucketKind } from "./buckets";

const names = {
  label: (slug: string) => `L:${slug}`,
  month: (key: string) => `M:${key}`,
  items: (count: number) => `I:${count}`,
  photosAndVideos: (count: number) => `PV:${count}`,
};
const labels = (...list: string[]) => JSON.stringify(list.map((label, i) => ({ label, score: 0.9 - i / 10 })));

function photo(id: number, capturedAt: string | null, overrides: Partial<MediaItem> = {}): MediaItem {
  return makeItem(id, { capturedAt, ...overrides });
}

const none = { trips: [] as TripCluster[], events: [] as EventAlbum[] };
const build = (kind: BucketKind, items: MediaItem[], groupings = none) => buildBuckets(kind, items, groupings, names);

describe("timeline buckets", () => {
  const items = [
    photo(1, "2024-05-03T10:00:00", { sceneTags: labels("beach"), aestheticScore: 5 }),
    photo(2, "2024-05-09T10:00:00"),
    photo(3, "2024-05-20T10:00:00", { sceneTags: labels("beach", "dining"), aestheticScore: 8 }),
    photo(4, "2024-05-21T10:00:00", { sceneTags: labels("dining") }),
    photo(5, "2023-12-31T23:00:00", { sceneTags: labels("beach") }),
    photo(6, "2024", { sceneTags: labels("beach") }), // too short to have a month
    photo(7, null),
  ];

  it("groups by month and first label, newest month first, unlabelled last within a month", () => {
    expect(build("timeline", items).map((b) => b.id)).toEqual([
      "timeline:2024-05|beach",
      "timeline:2024-05|dining",
      "timeline:2024-05|_general",
      "timeline:2023-12|beach",
    ]);
  });

  it("covers with the best-scored item and names labelled and unlabelled buckets", () => {
    const [beach, , general] = build("timeline", items);
    expect(beach).toMatchObject({ title: "L:beach", subtitle: "M:2024-05", sceneSlug: "beach", tagSlugs: ["beach"], photos: 2, videos: 0 });
    expect(beach.cover?.id).toBe(3);
    expect(beach.extraCovers.map((i) => i.id)).toEqual([1]);
    expect(general).toMatchObject({ title: "M:2024-05", subtitle: "I:1", sceneSlug: null, tagSlugs: [] });
  });
});

describe("place, moment, trip and event buckets", () => {
  const items = [
    photo(1, "2024-01-02T09:00:00", { placeCity: "Oslo", placeCountry: "Norway", sceneTags: labels("hiking") }),
    photo(2, "2024-03-02T09:00:00", { placeCity: " Oslo", placeCountry: "Norway ", sceneTags: labels("city_break", "hiking") }),
    photo(3, "2023-06-01T09:00:00", { placeCountry: "Finland", sceneTags: labels("city_break"), mediaType: "video" }),
    photo(4, "2024-02-01T09:00:00", { sceneTags: labels("city_break"), highlightScore: 0.2, aestheticScore: 9 }),
    photo(5, null, { placeCity: "Oslo", placeCountry: "Norway", highlightScore: 0.9 }),
  ];

  it("groups places by place text, largest first, newest as cover", () => {
    const buckets = build("places", items);
    expect(buckets.map((b) => [b.id, b.subtitle, b.cover?.id])).toEqual([
      ["place:Oslo, Norway", "I:3", 2],
      ["place:Finland", "I:1", 3],
    ]);
    expect(buckets[1]).toMatchObject({ photos: 0, videos: 1, placeKey: "Finland" });
  });

  it("counts moments by first label, while the capsule of a moment takes every item carrying it", () => {
    const buckets = build("moments", items);
    expect(buckets.map((b) => [b.id, b.subtitle])).toEqual([
      ["moment:city_break", "PV:3"],
      ["moment:hiking", "PV:1"],
    ]);
    expect(buckets[0].placeLabel).toBe("Oslo, Norway");
    expect(bucketItems(buckets[1], items).map((i) => i.id)).toEqual([2, 1]);
  });

  it("keeps the trip's loaded items, newest first, and falls back to its size", () => {
    const trips: TripCluster[] = [
      { id: "t1", title: "Norway trip", startAt: null, endAt: null, mediaIds: [1, 2, 99], centroidLat: 0, centroidLon: 0, placeLabel: null, itemCount: 3 },
    ];
    const [trip] = build("trips", items, { ...none, trips });
    expect(trip).toMatchObject({ id: "trip:t1", title: "Norway trip", subtitle: "I:3", photos: 2 });
    expect(trip.cover?.id).toBe(2);
    expect(bucketFilter(trip, { mediaType: "photo" }, items)).toEqual({ mediaType: "photo", idIn: [1, 2, 99] });
  });

  it("orders an event by highlight score, else aesthetic score", () => {
    const events: EventAlbum[] = [
      { id: "e1", title: "Party", startAt: null, endAt: null, mediaIds: [4, 5, 1], score: 7.6, placeLabel: "Oslo, Norway", itemCount: 12 },
    ];
    const [album] = build("events", items, { ...none, events });
    expect(album.subtitle).toBe("I:12 · score 8");
    expect([album.cover?.id, ...album.extraCovers.map((i) => i.id)]).toEqual([5, 4, 1]);
  });
});

describe("bucket filters", () => {
  const items = [
    photo(1, "2024-01-02T09:00:00", { placeCity: "Oslo", placeCountry: "Norway", sceneTags: labels("hiking") }),
    photo(2, "2024-03-02T09:00:00", { placeCity: "Oslo", placeCountry: "Norway" }),
    photo(3, "2024-02-10T09:00:00", { placeCity: "Bergen", placeCountry: "Norway" }),
  ];
  const base = { hasPeople: true };
  it.each([
    ["a labelled month", "timeline", 0, { hasPeople: true, capturedAfter: "2024-01-01", capturedBefore: "2024-01-31", smartLabel: "hiking" }],
    ["a leap February", "timeline", 2, { hasPeople: true, capturedAfter: "2024-02-01", capturedBefore: "2024-02-29" }],
    [
      "a place, with its place and its dates",
      "places",
      0,
      { hasPeople: true, capturedAfter: "2024-01-02", capturedBefore: "2024-03-02", placeCity: "Oslo", placeCountry: "Norway" },
    ],
    ["a moment", "moments", 0, { hasPeople: true, smartLabel: "hiking" }],
  ] as const)("%s", (_name, kind, position, filter) => {
    const buckets = build(kind, items);
    const chosen = kind === "timeline" ? buckets.find((b) => b.monthKey === ["2024-01", "", "2024-02"][position]) : buckets[position];
    expect(bucketFilter(chosen!, base, items)).toEqual(filter);
  });
});

describe("date range texts", () => {
  it.each([
    ["no capture time", [null, "2024"], "-"],
    ["one day", ["2024-05-03T01:00:00", "2024-05-03T23:59:00"], "3 May 2024"],
    ["several days", ["2024-06-09T10:00:00", "2023-12-30T10:00:00"], "30 Dec - 9 Jun 2024"],
  ])("%s", (_name, times, text) => {
    expect(dateRangeText(times.map((capturedAt) => ({ capturedAt })), "en-GB")).toBe(text);
  });
});
