import { beforeEach, describe, expect, it } from "vitest";
import { makeItem, makeSettings } from "@/testing/data";
import type { FakeHost } from "@/testing/fake-host";
import { freshState } from "@/testing/fresh-state";
import { useAppStore } from "@/store/app-store";
import { mediaListLimit, monthBounds, reloadMediaList } from "./media-list";
import { search } from "./shell-actions";
import { patchShell, shell } from "./shell-store";

const app = () => useAppStore.getState();

// A promise the test resolves by hand, to answer commands out of order.
function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

describe("reloadMediaList", () => {
  let host: FakeHost;
  beforeEach(() => {
    host = freshState();
  });

  it.each([
    [0, 200],
    [50, 200],
    [200, 200],
    [900, 900],
    [5000, 1200],
  ])("asks for the default list of a library of %d items with limit %d", async (count, limit) => {
    host.answer({ get_media_count: count, get_media_filtered: [makeItem(1)] });
    await reloadMediaList();
    expect(host.callsOf("get_media_filtered")).toEqual([
      {
        req: {
          offset: 0,
          limit,
          sortBy: "captured_at",
          ascending: false,
          filter: { excludeCaptureKinds: ["screenshot", "document", "reference"] },
        },
      },
    ]);
    expect(mediaListLimit(count)).toBe(limit);
    expect(app().items).toEqual([makeItem(1)]);
    expect(shell()).toMatchObject({ mediaTotal: count, mapRefreshNonce: 1 });
  });

  it("empties the list on the map screen and loads nothing on activity or settings", async () => {
    app().setItems([makeItem(1)]);
    app().setTab("settings");
    await reloadMediaList();
    expect(app().items).toHaveLength(1);
    app().setTab("map");
    await reloadMediaList();
    expect(app().items).toEqual([]);
    expect(host.calls).toEqual([]);
  });

  it("loads a month of the time screen with the library filter and the month's days", async () => {
    host.answer({ get_media_filtered: [] });
    app().setSettings(makeSettings({ separateUtilityCaptures: false }));
    app().setTab("time");
    app().setLibraryFilter({ placeCity: "Oulu" });
    patchShell({ libraryFiltersActive: true });
    app().setTimeBrowse({ scope: "month", monthKey: "2024-02" });
    await reloadMediaList();
    expect(host.callsOf("get_media_filtered")[0]).toEqual({
      req: {
        offset: 0,
        limit: 1200,
        sortBy: "captured_at",
        ascending: false,
        filter: { placeCity: "Oulu", capturedAfter: "2024-02-01", capturedBefore: "2024-02-29" },
      },
    });
  });

  it("keeps the old list when a command fails", async () => {
    app().setItems([makeItem(1)]);
    host.on("get_media_count", () => {
      throw "poisoned lock: another task failed inside";
    });
    await expect(reloadMediaList()).rejects.toBe("poisoned lock: another task failed inside");
    expect(app().items).toEqual([makeItem(1)]);
  });

  it("never lets an older answer replace a newer one", async () => {
    const answers = [deferred<unknown>(), deferred<unknown>()];
    let call = 0;
    host.answer({ get_media_count: 2 }).on("get_media_filtered", () => answers[call++].promise);
    const older = reloadMediaList();
    await Promise.resolve();
    await Promise.resolve();
    const newer = reloadMediaList();
    await Promise.resolve();
    await Promise.resolve();
    answers[1].resolve([makeItem(2)]);
    await newer;
    answers[0].resolve([makeItem(1)]);
    await older;
    expect(app().items).toEqual([makeItem(2)]);
  });

  it("lets a search issued after a reload win over that reload's late answer", async () => {
    const late = deferred<unknown>();
    host.answer({ get_media_count: 2, search_media_cmd: [makeItem(9)] }).on("get_media_filtered", () => late.promise);
    app().setTab("library");
    const reload = reloadMediaList();
    app().setSearchQuery(" beach ");
    await search();
    late.resolve([makeItem(1)]);
    await reload;
    expect(host.callsOf("search_media_cmd")).toEqual([{ query: "beach" }]);
    expect(app().items).toEqual([makeItem(9)]);
  });
});

describe("monthBounds", () => {
  it.each([
    ["2024-02", { after: "2024-02-01", before: "2024-02-29" }],
    ["2023-12", { after: "2023-12-01", before: "2023-12-31" }],
    ["987-4", { after: "987-04-01", before: "987-04-30" }],
    ["2024-13", null],
    ["2024-00", null],
    ["May", null],
    [null, null],
  ])("gives %j the days %j", (key, want) => {
    expect(monthBounds(key)).toEqual(want);
  });
});
