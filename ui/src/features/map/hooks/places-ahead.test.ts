import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useAppStore } from "@/store/app-store";
import type { FakeHost } from "@/testing/fake-host";
import { freshState } from "@/testing/fresh-state";
import { askMapPlacesOnTab, mapMonths, mapPlacesFor } from "./places-ahead";

const places = (label: string) => ({ spots: [{ label, lat: 1, lon: 2, count: 3 }] });

let host: FakeHost;
let stop: () => void;
let asked = 0;

beforeEach(() => {
  host = freshState();
  asked = 0;
  host.on("get_map_places_cmd", () => places(`answer ${(asked += 1)}`));
  host.on("get_media_months", () => [{ month: "2019-07", count: 4 }]);
  stop = askMapPlacesOnTab();
});

afterEach(() => {
  stop();
  vi.useRealTimers();
});

const openMap = () => {
  useAppStore.getState().setTab("home");
  useAppStore.getState().setTab("map");
};

describe("the map's places asked for with the tab", () => {
  it("asks when the tab becomes the map, and the screen's load takes that answer", async () => {
    openMap();
    expect(host.callsOf("get_map_places_cmd")).toEqual([{ filter: {} }]);
    expect(await mapPlacesFor({})).toEqual(places("answer 1"));
    expect(host.callsOf("get_map_places_cmd")).toHaveLength(1);
    // Taken once: a later load (a refresh) asks again.
    expect(await mapPlacesFor({})).toEqual(places("answer 2"));
  });

  it("asks for the placed items' months with the places, and the years' load takes them", async () => {
    openMap();
    expect(host.callsOf("get_media_months")).toEqual([{ req: { placed: true } }]);
    expect(await mapMonths()).toEqual([{ month: "2019-07", count: 4 }]);
    expect(host.callsOf("get_media_months")).toHaveLength(1);
  });

  it.each([
    ["another filter", () => undefined, { capturedAfter: "2020-01-01", capturedBefore: "2021-12-31" }],
    ["an answer asked for too long ago", () => vi.advanceTimersByTime(5_000), {}],
  ])("asks again for %s", async (_name, wait, filter) => {
    vi.useFakeTimers();
    openMap();
    wait();
    await mapPlacesFor(filter);
    expect(host.callsOf("get_map_places_cmd")).toEqual([{ filter: {} }, { filter }]);
  });

  it("does not ask while the tab stays the map or after it stopped", () => {
    openMap();
    useAppStore.getState().setTab("map");
    stop();
    openMap();
    expect(host.callsOf("get_map_places_cmd")).toHaveLength(1);
  });
});
