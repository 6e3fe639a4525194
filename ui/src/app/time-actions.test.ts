import { beforeEach, describe, expect, it } from "vitest";
import { useAppStore } from "@/store/app-store";
import { makeSettings } from "@/testing/data";
import type { FakeHost } from "@/testing/fake-host";
import { freshState } from "@/testing/fresh-state";
import { selectWholePeriod } from "./time-actions";

const app = () => useAppStore.getState();

describe("selecting the whole period", () => {
  let host: FakeHost;
  beforeEach(() => {
    host = freshState();
    app().setSettings(makeSettings({ separateUtilityCaptures: false }));
    app().setTab("time");
  });

  // "Select all" on a wedding month of 3,000 photos selected the 1,200 the page held.
  it("selects every item of the month, however many the grid has loaded", async () => {
    const ids = Array.from({ length: 3000 }, (_, i) => i + 1);
    host.answer({ get_media_ids: ids });
    app().toggleLibrarySelectedId(99_999);
    app().setTimeBrowse({ scope: "month", monthKey: "2024-06" });
    await selectWholePeriod();
    expect(host.callsOf("get_media_ids")).toEqual([
      { req: { filter: { capturedAfter: "2024-06-01", capturedBefore: "2024-06-30" }, useMtimeFallback: false, calendarDates: true } },
    ]);
    expect(app().librarySelectedIds).toEqual(ids);
  });

  it("keeps the selection when there is no period or the core fails", async () => {
    host.on("get_media_ids", () => {
      throw "database is locked";
    });
    app().toggleLibrarySelectedId(7);
    await selectWholePeriod();
    expect(host.callsOf("get_media_ids")).toEqual([]);
    app().setCalendarSelectedDate("2024-06-02");
    await selectWholePeriod();
    expect(host.callsOf("get_media_ids")).toEqual([{ req: { filter: {}, day: "2024-06-02", useMtimeFallback: false, calendarDates: true } }]);
    expect(app().librarySelectedIds).toEqual([7]);
  });
});
