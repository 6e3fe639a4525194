import { renderHook, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import type { PlacePin } from "@/lib/place-pins";
import { makeItem } from "@/testing/data";
import type { FakeHost } from "@/testing/fake-host";
import { freshState } from "@/testing/fresh-state";
import { usePlaceItems } from "./use-place-items";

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
    await waitFor(() => expect(result.current.map((item) => item.id)).toEqual([3, 2, 1]));
    expect(host.callsOf("get_media_months")).toEqual([{ req: { filter: {}, place: { text: "Oslo", cells: [[599, 107]], named: false } } }]);
  });

  it("asks for nothing once the place is left before its turn came", async () => {
    const { rerender } = renderHook(({ pin }) => usePlaceItems(pin, {}, 0), { initialProps: { pin: oslo as PlacePin | null } });
    rerender({ pin: null });
    await new Promise((done) => setTimeout(done, 400));
    expect(host.callsOf("get_media_months")).toEqual([]);
  });
});
