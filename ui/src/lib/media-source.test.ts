import { describe, expect, it } from "vitest";
import { makeItem } from "@/testing/data";
import { ListSource, monthsInOrder } from "./media-source";

describe("a list held whole", () => {
  const items = [
    makeItem(1, { capturedAt: "2023-01-05" }),
    makeItem(2, { capturedAt: null }),
    makeItem(3, { capturedAt: "2024-05-02" }),
    makeItem(4, { capturedAt: "2024-05-01" }),
  ];

  it("counts positions month after month in the order shown", async () => {
    const source = new ListSource(items);
    expect(source.months()).toEqual([
      { key: "2024-05", count: 2 },
      { key: "2023-01", count: 1 },
      { key: "0000-00", count: 1 },
    ]);
    expect([0, 1, 2, 3].map((p) => source.at(p)?.id)).toEqual([3, 4, 1, 2]);
    expect(await source.load(3)).toEqual(items[1]);
    expect([source.positionOf(1), source.positionOf(9)]).toEqual([2, -1]);
    expect(source.neighboursOf(4).map((item) => item.id)).toEqual([3, 4]);
  });

  it("takes a changed copy of an item and tells its readers", () => {
    const source = new ListSource(items, true);
    let told = 0;
    source.subscribe(() => (told += 1));
    source.replaceItem({ ...items[0], isProtected: true });
    expect([source.at(0)?.isProtected, told]).toEqual([true, 1]);
  });
});

describe("monthsInOrder", () => {
  const counts = [
    { month: "0000-00", count: 3, videos: 0 },
    { month: "2023-01", count: 1, videos: 0 },
    { month: "2024-05", count: 2, videos: 1 },
    { month: "2022-09", count: 0, videos: 0 },
  ];

  it.each([
    ["newest first", false, ["2024-05", "2023-01", "0000-00"]],
    ["oldest first", true, ["2023-01", "2024-05", "0000-00"]],
  ])("orders the core's months %s, undated last, empty ones left out", (_name, oldestFirst, want) => {
    expect(monthsInOrder(counts, oldestFirst).map((m) => m.key)).toEqual(want);
  });
});
