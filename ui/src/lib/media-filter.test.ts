import { describe, expect, it } from "vitest";
import { makeItem } from "@/testing/data";
import type { MediaFilter } from "@/types/records";
import { effectiveFilter, isFilterActive, localFilterMatch } from "./media-filter";

const kUtilityExclusions = ["screenshot", "document", "reference"];

describe("effectiveFilter", () => {
  const base = {
    tab: "library",
    libraryFilter: { placeCountry: "Finland" } as MediaFilter,
    libraryFiltersActive: true,
    utilityView: "personal",
    separateUtilityCaptures: true,
  };

  it.each([
    {
      name: "library, personal view: the filter plus the utility exclusions",
      args: {},
      want: { placeCountry: "Finland", excludeCaptureKinds: kUtilityExclusions },
    },
    {
      name: "time screen keeps the library filter",
      args: { tab: "time" },
      want: { placeCountry: "Finland", excludeCaptureKinds: kUtilityExclusions },
    },
    {
      name: "other screens drop the library filter",
      args: { tab: "memories" },
      want: { excludeCaptureKinds: kUtilityExclusions },
    },
    {
      name: "a filter not marked active is not applied",
      args: { libraryFiltersActive: false },
      want: { excludeCaptureKinds: kUtilityExclusions },
    },
    {
      name: "a marked filter with no active field is not applied",
      args: { libraryFilter: { placeCity: "  ", personIds: [] } },
      want: { excludeCaptureKinds: kUtilityExclusions },
    },
    {
      name: "screenshots view asks for that capture kind",
      args: { utilityView: "screenshots" },
      want: { placeCountry: "Finland", captureKind: "screenshot" },
    },
    {
      name: "everything view removes both capture-kind conditions",
      args: { utilityView: "everything", libraryFilter: { excludeCaptureKinds: ["document"], placeCity: "Oulu" } },
      want: { placeCity: "Oulu" },
    },
    {
      name: "without separation the personal view shows screenshots too",
      args: { separateUtilityCaptures: false },
      want: { placeCountry: "Finland" },
    },
    {
      name: "without separation a utility view still picks its kind",
      args: { separateUtilityCaptures: false, utilityView: "documents" },
      want: { placeCountry: "Finland", captureKind: "document" },
    },
    {
      name: "an explicit capture kind wins over the view's exclusions",
      args: { libraryFilter: { captureKind: "screenshot", excludeCaptureKinds: ["screenshot"] } },
      want: { captureKind: "screenshot" },
    },
  ])("$name", ({ args, want }) => {
    expect(effectiveFilter({ ...base, ...args })).toEqual(want);
  });

  it("does not change the stored filter", () => {
    const libraryFilter: MediaFilter = { placeCountry: "Finland", excludeCaptureKinds: ["x"] };
    effectiveFilter({ ...base, libraryFilter, utilityView: "everything" });
    expect(libraryFilter).toEqual({ placeCountry: "Finland", excludeCaptureKinds: ["x"] });
  });
});

describe("isFilterActive", () => {
  it.each<[string, MediaFilter]>([
    ["a media type", { mediaType: "video" }],
    ["a zero minimum blur", { minBlur: 0 }],
    ["has-people false", { hasPeople: false }],
    ["a person id list", { personIds: [3] }],
    ["a capture kind", { captureKind: "document" }],
  ])("is active with %s", (_name, filter) => {
    expect(isFilterActive(filter)).toBe(true);
  });

  it.each<[string, MediaFilter]>([
    ["nothing", {}],
    ["nulls and empty lists", { minBlur: null, hasPeople: null, personIds: [], idIn: [] }],
    ["blank texts", { placeCountry: " ", userTag: "", smartLabel: "\t" }],
  ])("is inactive with %s", (_name, filter) => {
    expect(isFilterActive(filter)).toBe(false);
  });
});

describe("localFilterMatch", () => {
  const item = makeItem(7, {
    sceneTags: JSON.stringify([{ label: "beach", score: 0.4 }, { label: "dining", score: 0.05 }]),
    blurScore: 120,
    capturedAt: "2024-05-01T10:00:00",
    faceCount: 2,
    captureKind: "camera",
    placeCountry: "Finland",
  });

  it.each<[string, MediaFilter, ReturnType<typeof localFilterMatch>]>([
    ["an empty filter", {}, "match"],
    ["a scene label above the threshold", { smartLabel: "beach" }, "match"],
    ["a scene label below the threshold", { smartLabel: "dining" }, "no_match"],
    ["an id list without the item", { idIn: [1, 2] }, "no_match"],
    ["media type all", { mediaType: "all" }, "match"],
    ["another media type", { mediaType: "video" }, "no_match"],
    ["a blur range around the score", { minBlur: 100, maxBlur: 200 }, "match"],
    ["a maximum blur below the score", { maxBlur: 100 }, "no_match"],
    ["an aesthetic minimum without a score", { minAesthetic: 0.1 }, "no_match"],
    ["a day range that holds the item", { capturedAfter: "2024-05-01", capturedBefore: " 2024-05-31 " }, "match"],
    ["a day range after the item", { capturedAfter: "2024-05-02" }, "no_match"],
    ["has-people false with faces", { hasPeople: false }, "no_match"],
    ["the item's capture kind excluded", { excludeCaptureKinds: [" camera "] }, "no_match"],
    ["the country in another letter case", { placeCountry: " finland" }, "match"],
    ["a video size minimum for a photo", { minVideoSizeBytes: 1 }, "no_match"],
    ["a person, which only the catalogue knows", { personId: 4 }, "verify_db"],
    ["a user tag, which only the catalogue knows", { userTag: "trip" }, "verify_db"],
    ["a person, but a local mismatch first", { personIds: [4], mediaType: "video" }, "no_match"],
  ])("%s gives %s", (_name, filter, want) => {
    expect(localFilterMatch(item, filter)).toBe(want);
  });
});
