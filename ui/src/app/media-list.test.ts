import { waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { kMaxCapsuleItems } from "@/lib/capsule-limit";
import { makeItem, makeSettings } from "@/testing/data";
import type { FakeHost } from "@/testing/fake-host";
import { freshState } from "@/testing/fresh-state";
import { useAppStore } from "@/store/app-store";
import { completeFolderTiles } from "@/lib/folder-tiles";
import type { MediaFolderGroup, MediaItem, MediaMonthCount } from "@/types/records";
import { askTimeListAhead, kFirstFolderTiles, loadPeriodMoments, mediaListLimit, monthBounds, reloadMediaList, useGridLists } from "./media-list";
import { search } from "./library-view-actions";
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
    // A screen with the default list (the home screen has none).
    app().setTab("export");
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
    app().setTab("activity");
    await reloadMediaList();
    expect(app().items).toHaveLength(1);
    app().setTab("map");
    await reloadMediaList();
    expect(app().items).toEqual([]);
    expect(host.calls).toEqual([]);
  });

  it.each([
    ["a month", { scope: "month", monthKey: "2024-02" }, null, { filter: { placeCity: "Oulu", capturedAfter: "2024-02-01", capturedBefore: "2024-02-29" }, useMtimeFallback: true, calendarDates: true }],
    ["a year", { scope: "year", year: 2023 }, null, { filter: { placeCity: "Oulu", capturedAfter: "2023-01-01", capturedBefore: "2023-12-31" }, useMtimeFallback: true, calendarDates: true }],
    ["a day", { scope: "day" }, "2024-02-10", { filter: { placeCity: "Oulu" }, day: "2024-02-10", useMtimeFallback: true, calendarDates: true }],
  ] as const)("pages through %s of the time screen with the library filter", async (_name, browse, date, scope) => {
    host.answer({ get_media_months: [{ month: "2024-02", count: 3000, videos: 0 }] }).on("get_media_month_page", (args) => {
      const req = args.req as { offset: number; limit: number };
      return Array.from({ length: req.limit }, (_, i) => makeItem(req.offset + i + 1, { capturedAt: "2024-02-10" }));
    });
    app().setSettings(makeSettings({ separateUtilityCaptures: false, calendarUseMtimeFallback: true }));
    app().setTab("time");
    app().setLibraryFilter({ placeCity: "Oulu" });
    patchShell({ libraryFiltersActive: true });
    app().setTimeBrowse(browse);
    app().setCalendarSelectedDate(date);
    await reloadMediaList();
    expect(host.callsOf("get_media_months")).toEqual([{ req: scope }]);
    expect(host.callsOf("get_media_month_page")).toEqual([
      { req: { month: "2024-02", offset: 0, limit: 100, sortBy: "captured_at", ascending: false, scope } },
    ]);
    expect(useGridLists.getState().time?.total).toBe(3000);
    expect(app().items.map((item) => item.id)).toEqual(Array.from({ length: 100 }, (_, i) => i + 1));
  });

  // The first page waited for the months, one more round trip before the time screen
  // showed anything; it is asked for the month the period lies in, and taken only when
  // that month comes first (a day dated by its files only lies in the undated one).
  it.each([
    ["its own month", "2024-02", 1],
    ["the undated month", "0000-00", 2],
  ])("asks for a day's first page beside its months, and lists it when the day lies in %s", async (_name, month, pages) => {
    const months = deferred<MediaMonthCount[]>();
    host.on("get_media_months", () => months.promise).on("get_media_month_page", (args) => {
      const req = args.req as { month: string };
      return [makeItem(req.month === month ? 2 : 1)];
    });
    app().setTab("time");
    app().setCalendarSelectedDate("2024-02-10");
    const reload = reloadMediaList();
    await waitFor(() => expect(host.callsOf("get_media_month_page")).toHaveLength(1));
    months.resolve([{ month, count: 1, videos: 0 }]);
    await reload;
    expect(host.callsOf("get_media_month_page").map((call) => (call.req as { month: string }).month)).toEqual(pages === 1 ? [month] : ["2024-02", month]);
    expect(app().items.map((item) => item.id)).toEqual([2]);
  });

  // The time tab asks for its newest month ahead (time-ahead.ts): the screen's own load
  // of that month takes what was asked, while the library is as it was.
  it("takes the time screen's list asked ahead once, and asks anew once the library changed", async () => {
    host.answer({ get_media_months: [{ month: "2024-02", count: 1, videos: 0 }], get_media_month_page: [makeItem(1)] });
    app().setTab("time");
    app().setTimeBrowse({ scope: "month", monthKey: "2024-02" });
    askTimeListAhead("2024-02");
    await reloadMediaList();
    expect(host.callsOf("get_media_months")).toHaveLength(1);
    expect(host.callsOf("get_media_month_page")).toHaveLength(1);
    expect(app().items.map((item) => item.id)).toEqual([1]);
    useGridLists.setState({ time: null });
    askTimeListAhead("2024-02");
    patchShell({ libraryVersion: shell().libraryVersion + 1 });
    await reloadMediaList();
    expect(host.callsOf("get_media_months")).toHaveLength(3);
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
    const searchScope = { filter: {}, search: { text: "beach", hits: [] } };
    host
      .answer({ get_media_count: 2, vector_search_cmd: [], get_media_month_page: [makeItem(9)] })
      .on("get_media_months", (args) =>
        JSON.stringify(args) === JSON.stringify({ req: searchScope }) ? [{ month: "2024-05", count: 250, videos: 3 }] : late.promise,
      );
    app().setTab("library");
    const reload = reloadMediaList();
    app().setSearchQuery(" beach ");
    await search();
    late.resolve([{ month: "2024-05", count: 1, videos: 0 }]);
    await reload;
    expect(host.callsOf("get_media_months")).toContainEqual({ req: searchScope });
    expect(app().items).toEqual([makeItem(9)]);
    const shown = useGridLists.getState().library!;
    // The true count of the matches, not the first page's.
    expect([shown.total, shown.videos, shown.source.at(0)]).toEqual([250, 3, makeItem(9)]);
  });

  // A pattern with a wildcard is counted by testing every item's texts: the first page
  // waited for that count.
  it.each([
    ["shows a search's first months, still counting, until every match is counted", false],
    ["takes first months that hold every month as the whole count", true],
  ])("%s", async (_name, complete) => {
    const whole = deferred<MediaMonthCount[]>();
    const first = [{ month: "2024-05", count: 120, videos: 2 }];
    host
      .answer({ vector_search_cmd: [], get_media_month_page: [makeItem(9)], get_media_first_months: { months: first, complete } })
      .on("get_media_months", () => whole.promise);
    app().setTab("library");
    app().setSearchQuery("IMG_12");
    const searched = search();
    await waitFor(() => expect(app().items).toEqual([makeItem(9)]));
    expect(host.callsOf("get_media_first_months")).toEqual([
      { req: { scope: { filter: {}, search: { text: "IMG_12", hits: [] } }, oldestFirst: false, atLeast: 100 } },
    ]);
    const shown = useGridLists.getState().library!;
    expect([shown.total, shown.videos, shown.counting]).toEqual([120, 2, !complete]);
    if (!complete) {
      whole.resolve([...first, { month: "2019-01", count: 30, videos: 1 }]);
      await searched;
      const counted = useGridLists.getState().library!;
      expect([counted.total, counted.videos, counted.counting]).toEqual([150, 3, false]);
      // The same list, laid out again: the page shown stays.
      expect(counted.source).toBe(shown.source);
      expect(host.callsOf("get_media_month_page")).toHaveLength(1);
    } else {
      await searched;
    }
  });

  it("puts the list shown before back when a search shown still counting fails to count", async () => {
    const whole = deferred<MediaMonthCount[]>();
    host
      .answer({
        vector_search_cmd: [],
        get_media_month_page: [makeItem(9)],
        get_media_first_months: { months: [{ month: "2024-05", count: 120, videos: 2 }], complete: false },
      })
      .on("get_media_months", () => whole.promise);
    app().setTab("library");
    const before = { library: null, folders: null, time: null };
    useGridLists.setState(before);
    app().setItems([makeItem(1)]);
    app().setSearchQuery("IMG_12");
    const searched = search();
    await waitFor(() => expect(useGridLists.getState().library?.counting).toBe(true));
    whole.resolve(Promise.reject("disk I/O error") as never);
    await searched;
    expect(useGridLists.getState().library).toBeNull();
    expect(app().items).toEqual([makeItem(1)]);
  });

  // Each letter typed asked for its search's months at a million items, and every one was
  // worked out to its end, holding the core's readers while the grid waited.
  it("gives up the months of a search typed further and shows the last one's", async () => {
    const held = [deferred<unknown>(), deferred<unknown>(), deferred<unknown>()];
    host.answer({ vector_search_cmd: [], get_media_month_page: [makeItem(9)] }).on("get_media_months", () => held[host.callsOf("get_media_months").length - 1].promise);
    app().setTab("library");
    const typed: Promise<void>[] = [];
    for (const [i, text] of ["b", "be", "bea"].entries()) {
      app().setSearchQuery(text);
      typed.push(search());
      await waitFor(() => expect(host.callsOf("get_media_months")).toHaveLength(i + 1));
    }
    expect(host.givenUp).toEqual(["get_media_months", "get_media_months"]);
    held[2].resolve([{ month: "2024-05", count: 1, videos: 0 }]);
    await Promise.all(typed);
    expect(useGridLists.getState().library!.total).toBe(1);
    expect(app().items).toEqual([makeItem(9)]);
  });

  it("gives up months another screen still waits for only when that screen gives up too", async () => {
    const held = deferred<MediaMonthCount[]>();
    host.answer({ get_media_count: 3, get_media_folders: [] }).on("get_media_months", () => held.promise);
    app().setTab("library");
    const first = reloadMediaList();
    await waitFor(() => expect(host.callsOf("get_media_months")).toHaveLength(1));
    // The same months, asked for again by a newer reload: one request serves both.
    const second = reloadMediaList();
    await Promise.resolve();
    expect(host.givenUp).toEqual([]);
    held.resolve([{ month: "2024-05", count: 3, videos: 0 }]);
    await Promise.all([first, second]);
    expect(host.callsOf("get_media_months")).toHaveLength(1);
  });
});

// A catalogue of `count` items over the given months, answering the grid's commands.
function catalogue(host: FakeHost, months: MediaMonthCount[]) {
  const byMonth = new Map<string, MediaItem[]>();
  let id = 0;
  for (const month of months) {
    byMonth.set(month.month, Array.from({ length: month.count }, () => makeItem(++id, { capturedAt: month.month === "0000-00" ? null : `${month.month}-02` })));
  }
  host.answer({ get_media_count: id, get_media_months: months, get_media_folders: [] }).on("get_media_month_page", (args) => {
    const req = args.req as { month: string; offset: number; limit: number };
    return (byMonth.get(req.month) ?? []).slice(req.offset, req.offset + req.limit);
  });
}

describe("the library's paged list", () => {
  let host: FakeHost;
  const months: MediaMonthCount[] = [
    { month: "0000-00", count: 2, videos: 0 },
    { month: "2023-01", count: 5, videos: 1 },
    { month: "2024-05", count: 150, videos: 3 },
  ];
  beforeEach(() => {
    host = freshState();
    catalogue(host, months);
    app().setTab("library");
  });

  it.each([
    ["newest first", false, ["2024-05", "2023-01", "0000-00"]],
    ["oldest first, undated still last", true, ["2023-01", "2024-05", "0000-00"]],
  ])("lays out every month of the catalogue, %s, and paints with the first page", async (_name, ascending, order) => {
    app().setSort("captured_at", ascending);
    await reloadMediaList();
    const shown = useGridLists.getState().library!;
    expect(shown.source.months().map((m) => m.key)).toEqual(order);
    expect([shown.total, shown.videos]).toEqual([157, 4]);
    expect(host.callsOf("get_media_months")).toEqual([{ req: { filter: { excludeCaptureKinds: ["screenshot", "document", "reference"] } } }]);
    expect(host.callsOf("get_media_month_page").map((a) => (a.req as { month: string }).month)).toEqual([order[0]]);
    expect(app().items.length).toBeGreaterThan(0);
    expect(shell()).toMatchObject({ mediaTotal: 157, mapRefreshNonce: 1 });
  });

  // A scan's reload made a new list, and the grid scrolled down jumped back to its top.
  it("keeps the list it shows when reloaded and takes the months' new sizes; another sort is another list", async () => {
    await reloadMediaList();
    const first = useGridLists.getState().library!.source;
    catalogue(host, [...months, { month: "2024-06", count: 4, videos: 0 }]);
    await reloadMediaList();
    const again = useGridLists.getState().library!;
    expect(again.source).toBe(first);
    expect([again.total, first.months()[0].key]).toEqual([161, "2024-06"]);
    app().setSort("name", true);
    await reloadMediaList();
    expect(useGridLists.getState().library!.source).not.toBe(first);
  });

  // A first visit of a library of a million items waited for its months; the home
  // screen, which shows no list, was sent a list of 1,200 items (a megabyte) at start.
  it("is made ready once while the home screen shows, which gets no list of its own", async () => {
    app().setTab("home");
    await reloadMediaList();
    await waitFor(() => expect(useGridLists.getState().library?.total).toBe(157));
    expect(host.callsOf("get_media_filtered")).toEqual([]);
    const ready = useGridLists.getState().library!.source;
    await reloadMediaList();
    expect(host.callsOf("get_media_months")).toHaveLength(1);
    app().setTab("library");
    await reloadMediaList();
    expect(useGridLists.getState().library!.source).toBe(ready);
  });

  // The library's months were asked for twice side by side at start: once for the list
  // made ready ahead, once by the library's first visit.
  it("asks for a scope's months once while they are on their way", async () => {
    const held = deferred<MediaMonthCount[]>();
    host.on("get_media_months", () => held.promise);
    app().setTab("home");
    const ahead = reloadMediaList();
    app().setTab("library");
    const visit = reloadMediaList();
    held.resolve(months);
    await Promise.all([ahead, visit]);
    expect(host.callsOf("get_media_months")).toHaveLength(1);
    expect(useGridLists.getState().library?.total).toBe(157);
    // Once answered, a later reload asks again: the library may have changed.
    await reloadMediaList();
    expect(host.callsOf("get_media_months")).toHaveLength(2);
  });

  it("loads the folder groups for the folders view and narrows the list to an open folder", async () => {
    host.answer({ get_media_folder_labels: ["lib / 2024"], get_media_folder_page: [group("lib / 2024")] });
    app().setLibraryViewMode("folders");
    await reloadMediaList();
    const filter = { excludeCaptureKinds: ["screenshot", "document", "reference"] };
    expect(host.callsOf("get_media_folder_labels")).toEqual([{ filter }]);
    expect(host.callsOf("get_media_folder_page")).toEqual([{ req: { sortBy: "captured_at", ascending: false, filter, labels: ["lib / 2024"] } }]);
    expect(useGridLists.getState().folders?.complete).toBe(true);
    app().setLibraryOpenFolder("lib / 2024");
    await reloadMediaList();
    expect(host.callsOf("get_media_months").at(-1)).toEqual({ req: { filter, folder: "lib / 2024" } });
    expect(host.callsOf("get_media_folder_labels")).toHaveLength(1);
  });

  it("asks for the folder labels once, beside the page's first library grid", async () => {
    host.answer({ get_media_folder_labels: [] });
    await reloadMediaList();
    await reloadMediaList();
    expect(host.callsOf("get_media_folder_labels")).toEqual([{ filter: { excludeCaptureKinds: ["screenshot", "document", "reference"] } }]);
  });

  // The labels asked beside the first grid were asked again by the folders view's first
  // visit: the view takes that answer while the library is as it was.
  it("lists the folders from the labels asked ahead, and asks anew once the library changed", async () => {
    host.answer({ get_media_folder_labels: ["lib / a"], get_media_folder_page: [group("lib / a")] });
    await reloadMediaList();
    app().setLibraryViewMode("folders");
    await reloadMediaList();
    expect(host.callsOf("get_media_folder_labels")).toHaveLength(1);
    expect(useGridLists.getState().folders?.labels).toEqual(["lib / a"]);
    patchShell({ libraryVersion: shell().libraryVersion + 1 });
    await reloadMediaList();
    expect(host.callsOf("get_media_folder_labels")).toHaveLength(2);
  });

  // At a folder a day the whole library's groups took half a second to count before
  // any tile showed: the first groups in the view's order come first, the rest after.
  const many = Array.from({ length: kFirstFolderTiles + 8 }, (_, i) => `lib / ${String(1000 - i)}`);
  it.each([
    ["more folders than the first tiles", many, many.map(group), many.slice().sort().slice(0, kFirstFolderTiles)],
    ["a folder outside the library folders", ["lib / b", "dump"], [group("lib / b"), group("dump")], ["dump", "lib / b"]],
  ])("shows the first groups counted before the whole count with %s", async (_, labels, whole, first) => {
    const counted = deferred<unknown>();
    host
      .answer({ get_media_folder_labels: labels, get_media_folder_page: first.filter((l) => l !== "dump").map(group) })
      .on("get_media_folders", () => counted.promise);
    app().setLibraryViewMode("folders");
    const reload = reloadMediaList();
    await waitFor(() => expect(host.callsOf("get_media_folders")).toHaveLength(1));
    expect((host.callsOf("get_media_folder_page")[0].req as { labels: string[] }).labels).toEqual(first);
    const shown = useGridLists.getState().folders!;
    expect(shown.complete).toBe(false);
    expect(shown.labels).toEqual(labels.slice().sort());
    expect([...shown.groups.keys()].sort()).toEqual(first.filter((l) => l !== "dump"));
    expect(useGridLists.getState().library?.total).toBe(157);
    counted.resolve(whole);
    await reload;
    expect(useGridLists.getState().folders).toEqual(completeFolderTiles(whole));
  });

  // At start the list's months and first page wait behind the page's other reads; the
  // folders view draws none of the list, so its tiles did not need to wait for them.
  it("shows the first folder tiles while the list's first page is still on its way", async () => {
    const page = deferred<MediaItem[]>();
    host.answer({ get_media_folder_labels: ["lib / b", "lib / a"], get_media_folder_page: [group("lib / a"), group("lib / b")] });
    host.on("get_media_month_page", () => page.promise);
    app().setLibraryViewMode("folders");
    const reload = reloadMediaList();
    await waitFor(() => expect(useGridLists.getState().folders?.complete).toBe(true));
    expect(useGridLists.getState().folders!.labels).toEqual(["lib / a", "lib / b"]);
    expect(useGridLists.getState().library).toBeNull();
    page.resolve([makeItem(1)]);
    await reload;
    expect(useGridLists.getState().library?.total).toBe(157);
  });
});

function group(label: string): MediaFolderGroup {
  return { label, count: label.length, thumbnails: [`/t/${label}.jpg`] };
}

// The capsule of a wedding month of 3,000 photos replayed the first 1,200.
describe("the time screen's capsule", () => {
  it("replays the period's items, not a first page of them", async () => {
    const host = freshState();
    host.answer({ get_media_ids: [1], get_media_filtered: [makeItem(1)], get_media_for_calendar_date: [makeItem(2)] });
    app().setSettings(makeSettings({ separateUtilityCaptures: false }));
    app().setTab("time");
    app().setTimeBrowse({ scope: "month", monthKey: "2019-06" });
    expect(await loadPeriodMoments()).toEqual([makeItem(1)]);
    // The month's items as the calendar dates them: without the file-date fallback, not
    // those dated only by their file.
    const month = { capturedAfter: "2019-06-01", capturedBefore: "2019-06-30" };
    expect(host.callsOf("get_media_ids")).toEqual([{ req: { filter: month, useMtimeFallback: false, calendarDates: true } }]);
    expect(host.callsOf("get_media_filtered")).toEqual([
      { req: { sortBy: "captured_at", ascending: false, offset: 0, limit: kMaxCapsuleItems, filter: { ...month, idIn: [1] } } },
    ]);
    app().setTimeBrowse({ scope: "day" });
    app().setCalendarSelectedDate("2019-06-15");
    expect(await loadPeriodMoments()).toEqual([makeItem(2)]);
    expect(host.callsOf("get_media_for_calendar_date")[0]).toMatchObject({ req: { date: "2019-06-15", limit: kMaxCapsuleItems } });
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
