import { describe, expect, it } from "vitest";
import { makeItem } from "@/testing/data";
import { groupByMonth, monthHeading, monthKeyOf } from "./month-groups";

describe("monthKeyOf", () => {
  it.each([
    ["2024-05-01T10:00:00", "2024-05"],
    ["2024-05", "2024-05"],
    ["2024-5", "0000-00"],
    [null, "0000-00"],
    [undefined, "0000-00"],
  ])("%j gives %s", (capturedAt, want) => {
    expect(monthKeyOf({ capturedAt })).toBe(want);
  });
});

describe("groupByMonth", () => {
  const items = [
    makeItem(1, { capturedAt: "2023-01-05" }),
    makeItem(2, { capturedAt: null }),
    ...[3, 4, 5, 6, 7, 8].map((id) => makeItem(id, { capturedAt: "2024-05-02" })),
  ];

  // "Oldest first" loaded the oldest items but still listed their months newest first.
  it.each([
    ["newest first", false, [["2024-05", [3, 4, 5, 6, 7, 8]], ["2023-01", [1]], ["0000-00", [2]]]],
    ["oldest first, undated still last", true, [["2023-01", [1]], ["2024-05", [3, 4, 5, 6, 7, 8]], ["0000-00", [2]]]],
  ])("groups by capture month, %s", (_name, oldestFirst, want) => {
    expect(groupByMonth(items, oldestFirst).map((g) => [g.key, g.items.map((i) => i.id)])).toEqual(want);
  });
});

describe("monthHeading", () => {
  it.each([
    ["2024-05", "May 2024"],
    ["2024-01", "January 2024"],
    ["2023-12", "December 2023"],
    ["0000-00", "Undated"],
  ])("%s reads %s", (key, want) => {
    expect(monthHeading(key, "en-US")).toBe(want);
  });
});
