import { waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { makeItem } from "@/testing/data";
import type { FakeHost } from "@/testing/fake-host";
import { freshState } from "@/testing/fresh-state";
import { useAppStore } from "@/store/app-store";
import { reloadMediaList } from "./media-list";
import { askTimeOnTab, calendarBoundsFor } from "./time-ahead";

const app = () => useAppStore.getState();
let host: FakeHost;
let stop: () => void;

beforeEach(() => {
  host = freshState();
  host.answer({
    get_library_calendar_bounds: { min: "2019-03-10", max: "2024-06-20" },
    get_media_months: [{ month: "2024-06", count: 1, videos: 0 }],
    get_media_month_page: [makeItem(7)],
  });
  stop = askTimeOnTab();
});
afterEach(() => stop());

// At start the time screen's first request left only once the screen was drawn, and its
// newest month only after the bounds came back and the screen was drawn again.
describe("the time screen's reads asked with its tab", () => {
  it("asks for the bounds and the newest month at the click, which the screen's loads take", async () => {
    app().setTab("time");
    await waitFor(() => expect(host.callsOf("get_media_month_page")).toHaveLength(1));
    expect(host.callsOf("get_media_months")).toHaveLength(1);
    const filter = { excludeCaptureKinds: ["screenshot", "document", "reference"] };
    expect(await calendarBoundsFor({ filter, useMtimeFallback: false })).toEqual({ min: "2019-03-10", max: "2024-06-20" });
    app().setTimeBrowse({ scope: "month", monthKey: "2024-06" });
    await reloadMediaList();
    expect(host.callsOf("get_library_calendar_bounds")).toHaveLength(1);
    expect(host.callsOf("get_media_months")).toHaveLength(1);
    expect(host.callsOf("get_media_month_page")).toHaveLength(1);
    expect(app().items.map((item) => item.id)).toEqual([7]);
  });

  // The bounds answer only once the page has drawn the screen, at start some tens of
  // milliseconds after the core gave them.
  const pageMonths = () => host.callsOf("get_media_month_page").map((args) => (args.req as { month: string }).month);

  it.each([
    ["the newest month found last time still is", "2024-06", ["2024-06"]],
    ["a newer month came since", "2024-05", ["2024-05", "2024-06"]],
    ["no month was found before", null, ["2024-06"]],
  ])("asks for the newest month found last time with the bounds: %s", async (_, stored, asked) => {
    if (stored) host.storage.set("sorvi.newestCalendarMonth", stored);
    app().setTab("time");
    expect(pageMonths()).toEqual(stored ? [stored] : []);
    await waitFor(() => expect(pageMonths()).toEqual(asked));
    expect(host.storage.get("sorvi.newestCalendarMonth")).toBe("2024-06");
    app().setTimeBrowse({ scope: "month", monthKey: "2024-06" });
    await reloadMediaList();
    expect(pageMonths()).toEqual(asked);
    expect(host.callsOf("get_media_months")).toHaveLength(asked.length);
    expect(app().items.map((item) => item.id)).toEqual([7]);
  });
});
