import { renderHook, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { kMaxCapsuleItems } from "@/lib/capsule-limit";
import type { PlacePin } from "@/lib/place-pins";
import { makeItem } from "@/testing/data";
import type { FakeHost } from "@/testing/fake-host";
import { freshState } from "@/testing/fresh-state";
import type { MediaMonthCount } from "@/types/records";
import { newestPages, usePlaceItems } from "./use-place-items";

let host: FakeHost;
const oslo: PlacePin = { label: "Oslo", lat: 59.9, lon: 10.7, count: 3, cells: [[599, 107]] };

beforeEach(() => {
  host = freshState();
  host.answer({
    get_media_months: [
      { month: "2024-05", count: 1 },
      { month: "2024-07", count: 2 },
    ],
  });
  host.on("get_media_month_page", (args) => {
    const { month } = (args as { req: { month: string } }).req;
    return month === "2024-07" ? [makeItem(3), makeItem(2)] : [makeItem(1)];
  });
});

describe("the chosen place's items", () => {
  // The place is chosen with the map's first pins: its requests held their drawing back.
  it("are asked for after the render that chose the place, newest month first", async () => {
    const { result } = renderHook(() => usePlaceItems(oslo, {}, 0));
    expect(host.callsOf("get_media_months")).toEqual([]);
    await waitFor(() => expect(result.current.items.map((item) => item.id)).toEqual([3, 2, 1]));
    expect(host.callsOf("get_media_months")).toEqual([{ req: { filter: {}, place: { text: "Oslo", cells: [[599, 107]], named: false } } }]);
  });

  it("asks for nothing once the place is left before its turn came", async () => {
    const { rerender } = renderHook(({ pin }) => usePlaceItems(pin, {}, 0), { initialProps: { pin: oslo as PlacePin | null } });
    rerender({ pin: null });
    await new Promise((done) => setTimeout(done, 400));
    expect(host.callsOf("get_media_months")).toEqual([]);
  });
});

describe("the chosen place's count", () => {
  // At a million items a place's pages take seconds: the side column must not say
  // "0 items" meanwhile, nor count only the pages it holds.
  it("is every item of its months, known before the pages come", async () => {
    let givePages: () => void = () => {};
    const pagesHeld = new Promise<void>((done) => {
      givePages = done;
    });
    host.on("get_media_month_page", async () => {
      await pagesHeld;
      return [makeItem(1)];
    });
    const { result } = renderHook(() => usePlaceItems(oslo, {}, 0));
    expect(result.current.monthCounts).toBeNull();
    await waitFor(() => expect(result.current.monthCounts).not.toBeNull());
    expect([...result.current.monthCounts!]).toEqual([
      ["2024-05", 1],
      ["2024-07", 2],
    ]);
    expect(result.current.items).toEqual([]);
    givePages();
    await waitFor(() => expect(result.current.items).toHaveLength(2));
  });
});

describe("the pages of a place's newest items", () => {
  const month = (name: string, count: number): MediaMonthCount => ({ month: name, count, videos: 0 });
  const total = (months: MediaMonthCount[]) => newestPages(months).reduce((sum, page) => sum + page.limit, 0);

  const months = (count: number, size: number) =>
    Array.from({ length: count }, (_, i) => month(`${2000 + Math.floor(i / 12)}-${String((i % 12) + 1).padStart(2, "0")}`, size));

  // A month's last page asks for what is left of it: asking for a whole page there
  // spent the allowance on items that are not there, and a large place came back short.
  // The pages are all asked for at once, so there are no more of them than before.
  it.each([
    ["months smaller than a page", [month("2024-01", 3), month("2024-02", 866)], 869, 3],
    ["more than the allowance", months(60, 1500), kMaxCapsuleItems, 40],
    ["many small months", months(240, 90), 40 * 90, 40],
  ])("hold every item of %s, up to the allowance", (_, asked, items, pages) => {
    expect(total(asked)).toBe(items);
    expect(newestPages(asked)).toHaveLength(pages);
  });

  it("ask for the newest month first, each page within its month", () => {
    expect(newestPages([month("2024-05", 1), month("2024-07", 1200)])).toEqual([
      { month: "2024-07", offset: 0, limit: 500 },
      { month: "2024-07", offset: 500, limit: 500 },
      { month: "2024-07", offset: 1000, limit: 200 },
      { month: "2024-05", offset: 0, limit: 1 },
    ]);
  });
});
