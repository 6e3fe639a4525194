import { renderHook, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import type { FakeHost } from "@/testing/fake-host";
import { freshState } from "@/testing/fresh-state";
import { useMapYears } from "./use-map-places";

let host: FakeHost;

beforeEach(() => {
  host = freshState();
});

describe("the map's capture years", () => {
  it("are unknown until the core answers, then its years with items, oldest first", async () => {
    let answer: (months: unknown) => void = () => undefined;
    host.on("get_media_months", () => new Promise((done) => (answer = done)));
    const { result } = renderHook(() => useMapYears(0));
    expect(result.current).toBeNull();
    answer([
      { month: "2021-03", count: 2 },
      { month: "2019-07", count: 1 },
      { month: "2020-01", count: 0 },
      { month: "0000-00", count: 5 },
    ]);
    await waitFor(() => expect(result.current).toEqual([2019, 2021]));
    expect(host.callsOf("get_media_months")).toEqual([{ req: { placed: true } }]);
  });

  it("are none when the core fails: the range control's place is not kept for ever", async () => {
    host.on("get_media_months", () => {
      throw new Error("closed");
    });
    const { result } = renderHook(() => useMapYears(0));
    await waitFor(() => expect(result.current).toEqual([]));
  });
});
