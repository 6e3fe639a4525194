import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { createElement } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { switchLanguage } from "@/lib/i18n/i18n";
import { makeBucketSummary, makeItem } from "@/testing/data";
import type { FakeHost } from "@/testing/fake-host";
import { freshState } from "@/testing/fresh-state";
import type { MediaItem, MemoryBucketSummary } from "@/types/records";
import { MemoriesScreen, type MemoriesScreenProps } from "./memories-screen";

let host: FakeHost;

const photo = (id: number, day: string, extra: Partial<MediaItem> = {}) =>
  makeItem(id, { capturedAt: `2024-05-${day}T10:00:00`, sceneTags: '[{"label":"beach","score":0.9}]', thumbnailPath: `/thumbs/${id}.jpg`, ...extra });

// May 2024 on the beach (its first page of months), and the library's other buckets.
const beachMay = makeBucketSummary({ itemCount: 2, photoCount: 2, covers: [photo(2, "09"), photo(1, "03")] });
const generalMay = makeBucketSummary({ id: "timeline:2024-05|_general", sceneLabel: null, itemCount: 1, covers: [makeItem(3, { capturedAt: "2024-05-10T10:00:00" })] });
const january = makeBucketSummary({
  id: "timeline:2023-01|_general",
  monthKey: "2023-01",
  sceneLabel: null,
  firstCapturedAt: "2023-01-10T10:00:00",
  lastCapturedAt: "2023-01-10T10:00:00",
  covers: [makeItem(4, { capturedAt: "2023-01-10T10:00:00" })],
});
const oslo = makeBucketSummary({
  id: "place:Oslo",
  kind: "places",
  monthKey: null,
  sceneLabel: null,
  placeKey: "Oslo",
  itemCount: 1230,
  photoCount: 1226,
  videoCount: 4,
  faceCount: 12,
  covers: [makeItem(3, { placeCity: "Oslo", thumbnailPath: "/thumbs/3.jpg" })],
});

function serve(pages: Partial<Record<string, { buckets: MemoryBucketSummary[]; total?: number; nextBeforeMonth?: string | null }>>) {
  host.on("list_memory_buckets_cmd", (args) => {
    const req = args.req as { kind: string; beforeMonth: string | null };
    const key = req.beforeMonth ? `${req.kind}<${req.beforeMonth}` : req.kind;
    const page = pages[key] ?? { buckets: [] };
    return { buckets: page.buckets, total: page.total ?? page.buckets.length, nextBeforeMonth: page.nextBeforeMonth ?? null };
  });
}

beforeEach(() => {
  host = freshState();
  serve({ timeline: { buckets: [beachMay, generalMay] }, places: { buckets: [oslo] }, trips: { buckets: [], total: 3 } });
  host.answer({ memory_bucket_set_cover_cmd: null, memory_places_cmd: { placeCount: 7, spots: [] }, resolve_place_coordinates: [] });
  host.on("list_memory_bucket_media_cmd", (args) => {
    const req = args.req as { kind: string; limit: number };
    const media = req.kind === "places" ? [makeItem(3, { placeCity: "Oslo" }), makeItem(5, { placeCity: "Oslo" })] : [photo(1, "03"), photo(2, "09")];
    return media.slice(0, req.limit);
  });
  // A cover chosen on an earlier visit, of an item no bucket lists.
  host.on("memory_bucket_get_covers_batch_cmd", (args) => {
    const ids = (args.payload as { bucketIds: string[] }).bucketIds;
    return Object.fromEntries(ids.map((id) => [id, id === "timeline:2024-05|beach" ? 99 : null]));
  });
  host.on("get_media_item_by_id_cmd", (args) => makeItem(Number(args.id), { thumbnailPath: "/thumbs/old-cover.jpg" }));
});

function showMemories(overrides: Partial<MemoriesScreenProps> = {}) {
  const props: MemoriesScreenProps = {
    people: [],
    momentsCount: 5,
    libraryEmpty: false,
    calendarBounds: { min: "2023-01-10", max: "2024-05-31" },
    calendarFilter: {},
    libraryVersion: 0,
    sortBy: "captured_at",
    sortAsc: false,
    setSort: vi.fn(),
    onBuildMoments: vi.fn(),
    buildMomentsBusy: false,
    onOpenLibraryWithFilter: vi.fn(),
    onOpenExportWithFilter: vi.fn(),
    placeNamesOnlineLookup: false,
    onOpenMapTab: vi.fn(),
    onOpenTimeTab: vi.fn(),
    exploreSeed: null,
    onExploreSeedConsumed: vi.fn(),
    onMediaItemUpdated: vi.fn(),
    onProtectedToggle: vi.fn(),
    ...overrides,
  };
  const view = render(createElement(MemoriesScreen, props));
  return { props, rerender: (next: Partial<MemoriesScreenProps>) => view.rerender(createElement(MemoriesScreen, { ...props, ...next })) };
}

const cardImage = (bucketId: string) => document.querySelector(`[data-bucket-id="${bucketId}"] img`)?.getAttribute("src");
// A counter's card: its label, value and detail.
const counter = (label: string) =>
  screen.getAllByText(label).find((element) => element.tagName === "SPAN" && element.className.includes("uppercase"))?.parentElement?.textContent ?? "";

describe("the memories screen's figures", () => {
  // The screen counted only the 1,200 loaded items: "Moments found 1,200", trips of 0.
  it("shows the library's counts, not those of the items it loaded", async () => {
    showMemories({ exploreSeed: "places" });
    const card = await screen.findByRole("button", { name: "Oslo" });
    expect(card.textContent).toContain("1,226 · 4");
    await waitFor(() => expect(counter("Places found")).toContain("7"));
    expect(counter("Moments found")).toContain("5");
    await waitFor(() => expect(counter("Trips")).toContain("3"));
    expect(counter("Years covered")).toContain("2");
    const detail = screen.getByRole("region", { name: "Oslo" });
    expect(within(detail).getByText("1,226")).toBeTruthy();
    expect(within(detail).getByText("12 faces detected")).toBeTruthy();
    // The memory's media are asked for under the screen's filter, a few for the covers.
    await waitFor(() => expect(host.callsOf("list_memory_bucket_media_cmd")).toContainEqual({ req: expect.objectContaining({ kind: "places", placeKey: "Oslo", limit: 40 }) }));
  });

  // The memory's type ("Memory", "Place", …) was English in every language.
  it("names the memory's type in the interface language", async () => {
    switchLanguage("de");
    showMemories({ exploreSeed: "places" });
    await screen.findByRole("button", { name: "Oslo" });
    const detail = screen.getByRole("region", { name: "Oslo" });
    expect(within(detail).getByText("Typ").nextElementSibling?.textContent).toBe("Ort");
  });

  it("says when the capsule replays only the newest part of a large memory", async () => {
    showMemories({ exploreSeed: "places" });
    fireEvent.doubleClick(await screen.findByRole("button", { name: "Oslo" }));
    const capsule = await screen.findByRole("dialog", { name: "Moments from Oslo" });
    await within(capsule).findByText("The newest 2 of 1,230 are shown");
  });

  it("shows a dash for the counts it has not read yet", () => {
    host.on("memory_places_cmd", () => new Promise(() => {}));
    showMemories({ momentsCount: null });
    expect(counter("Moments found")).toContain("—");
    expect(counter("Places found")).toContain("—");
  });

  // Grouping the whole library into trips took a reader while the timeline, the screen's
  // first content, waited for one.
  it("asks for the trips' figure once the timeline has come", async () => {
    let answer: (page: unknown) => void = () => {};
    host.on("list_memory_buckets_cmd", (args) => {
      const kind = (args.req as { kind: string }).kind;
      if (kind === "timeline") return new Promise((resolve) => (answer = resolve));
      return { buckets: [], total: 3, nextBeforeMonth: null };
    });
    showMemories();
    await waitFor(() => expect(host.callsOf("list_memory_buckets_cmd")).toHaveLength(1));
    expect(counter("Trips")).toContain("—");
    answer({ buckets: [beachMay], total: 1, nextBeforeMonth: null });
    await waitFor(() => expect(counter("Trips")).toContain("3"));
    expect(host.callsOf("list_memory_buckets_cmd").map((c) => (c.req as { kind: string }).kind)).toEqual(["timeline", "trips"]);
  });

  // A page of a hundred months' cards and the places map were laid out before any card
  // showed: the first cards come alone, the others and the map in the page's next idle time.
  it("draws the first cards at once, then the others, then the places map", async () => {
    const months = Array.from({ length: 30 }, (_, index) => {
      const month = `2024-${String(12 - Math.floor(index / 3)).padStart(2, "0")}`;
      return makeBucketSummary({ id: `timeline:${month}|scene${index}`, monthKey: month, sceneLabel: `scene${index}`, covers: [photo(100 + index, "09")] });
    });
    serve({ timeline: { buckets: months } });
    showMemories();
    const cards = () => document.querySelectorAll("[data-bucket-id]").length;
    await waitFor(() => expect(cards()).toBeGreaterThan(0));
    expect(cards()).toBeLessThan(months.length);
    expect(screen.queryByText("Add GPS or city/country metadata to your files to see pins.")).toBeNull();
    await waitFor(() => expect(cards()).toBe(months.length));
    await screen.findByText("Add GPS or city/country metadata to your files to see pins.");
  });

  it("draws the places map when the timeline cannot be read", async () => {
    host.on("list_memory_buckets_cmd", () => {
      throw "the catalogue is busy";
    });
    showMemories();
    await screen.findByText("Add GPS or city/country metadata to your files to see pins.");
  });

  it("loads older months on request and reads the buckets again when the library changes", async () => {
    serve({ timeline: { buckets: [beachMay, generalMay], nextBeforeMonth: "2024-05" }, "timeline<2024-05": { buckets: [january] } });
    const { rerender } = showMemories();
    await userEvent.click(await screen.findByRole("button", { name: "Show earlier months" }));
    await screen.findByRole("button", { name: "January 2023" });
    expect(screen.queryByRole("button", { name: "Show earlier months" })).toBeNull();

    const reads = host.callsOf("list_memory_buckets_cmd").length;
    rerender({ libraryVersion: 1 });
    await waitFor(() => expect(host.callsOf("list_memory_buckets_cmd").length).toBeGreaterThan(reads));
  });

  it("narrows the memories to those whose title, dates or place hold the searched text", async () => {
    showMemories();
    await screen.findByRole("button", { name: "Beach / coast" });
    const field = screen.getByRole("searchbox", { name: "Search places, years, moments…" });
    await userEvent.type(field, "COAST{Enter}");
    await waitFor(() => expect(screen.queryByRole("button", { name: "May 2024" })).toBeNull());
    expect(screen.getByRole("button", { name: "Beach / coast" })).toBeTruthy();
    await userEvent.clear(field);
    await screen.findByRole("button", { name: "May 2024" });
  });
});

describe("memory covers", () => {
  it("shows a stored cover that is not listed once fetched, and stores a new one", async () => {
    showMemories();
    await waitFor(() => expect(decodeURIComponent(cardImage("timeline:2024-05|beach") ?? "")).toContain("old-cover.jpg"));
    expect(host.callsOf("get_media_item_by_id_cmd")).toEqual([{ id: 99 }]);
    expect(host.callsOf("memory_bucket_get_covers_batch_cmd")).toEqual([{ payload: { bucketIds: ["timeline:2024-05|beach", "timeline:2024-05|_general"] } }]);

    const detail = screen.getByRole("region", { name: "Beach / coast" });
    await userEvent.click(await within(detail).findByRole("button", { name: "Use as cover: img_1.jpg" }));
    await waitFor(() => expect(decodeURIComponent(cardImage("timeline:2024-05|beach") ?? "")).toContain("/thumbs/1.jpg"));
    expect(host.callsOf("memory_bucket_set_cover_cmd")).toEqual([{ payload: { bucketId: "timeline:2024-05|beach", coverMediaId: 1 } }]);
    await userEvent.click(within(detail).getByRole("button", { name: "Reset to auto" }));
    await waitFor(() => expect(host.callsOf("memory_bucket_set_cover_cmd")).toHaveLength(2));
    expect(host.callsOf("memory_bucket_set_cover_cmd")[1]).toEqual({ payload: { bucketId: "timeline:2024-05|beach", coverMediaId: null } });
  });

  it("keeps a cover just chosen when an older read of the covers answers after it", async () => {
    // The first read is held until the new cover is stored; it then answers with the
    // cover the choice replaced.
    let answerRead = (_answer: Record<string, number | null>) => {};
    host.on("memory_bucket_get_covers_batch_cmd", () => new Promise((done) => (answerRead = done)));
    showMemories();
    await waitFor(() => expect(host.callsOf("memory_bucket_get_covers_batch_cmd")).toHaveLength(1));
    const detail = screen.getByRole("region", { name: "Beach / coast" });
    await userEvent.click(await within(detail).findByRole("button", { name: "Use as cover: img_1.jpg" }));
    await within(detail).findByRole("button", { name: "Reset to auto" });

    answerRead({ "timeline:2024-05|beach": null });
    await new Promise((done) => setTimeout(done, 50));
    expect(within(detail).getByRole("button", { name: "Reset to auto" })).toBeTruthy();
    expect(decodeURIComponent(cardImage("timeline:2024-05|beach") ?? "")).toContain("/thumbs/1.jpg");
  });

  it("keeps the counted cover when the stored covers cannot be read", async () => {
    host.on("memory_bucket_get_covers_batch_cmd", () => {
      throw "not implemented: memory_bucket_get_covers_batch_cmd";
    });
    showMemories();
    await waitFor(() => expect(host.callsOf("memory_bucket_get_covers_batch_cmd")).toHaveLength(1));
    expect(decodeURIComponent(cardImage("timeline:2024-05|beach") ?? "")).toContain("/thumbs/2.jpg");
  });
});

describe("the memories screen", () => {
  it("opens the seeded view once, and closes the capsule when another memory is chosen", async () => {
    const { props } = showMemories({ exploreSeed: "places" });
    expect(props.onExploreSeedConsumed).toHaveBeenCalledTimes(1);
    expect(screen.getByRole("button", { name: "Places" }).getAttribute("aria-pressed")).toBe("true");

    await userEvent.click(screen.getByRole("button", { name: "Timeline" }));
    fireEvent.doubleClick(await screen.findByRole("button", { name: "Beach / coast" }));
    await screen.findByRole("dialog", { name: "Moments from Beach / coast" });
    // The capsule covers the page; a choice made behind it by the keyboard still closes it.
    fireEvent.click(screen.getAllByRole("button", { name: "May 2024" })[0]);
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
  });
});
