import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { makeItem } from "@/testing/data";
import type { FakeHost } from "@/testing/fake-host";
import { freshState } from "@/testing/fresh-state";
import type { MediaItem } from "@/types/records";
import { MemoriesScreen, type MemoriesScreenProps } from "./memories-screen";

let host: FakeHost;

const beach = (id: number, day: string, extra: Partial<MediaItem> = {}) =>
  makeItem(id, { capturedAt: `2024-05-${day}T10:00:00`, sceneTags: '[{"label":"beach","score":0.9}]', thumbnailPath: `/thumbs/${id}.jpg`, ...extra });

beforeEach(() => {
  host = freshState();
  host.answer({ list_trip_clusters_cmd: [], list_event_albums_cmd: [], memory_bucket_set_cover_cmd: null });
  // A cover chosen on an earlier visit, of an item the list no longer holds.
  host.on("memory_bucket_get_covers_batch_cmd", (args) => {
    const ids = (args.payload as { bucketIds: string[] }).bucketIds;
    return Object.fromEntries(ids.map((id) => [id, id === "timeline:2024-05|beach" ? 99 : null]));
  });
  host.on("get_media_item_by_id_cmd", (args) => makeItem(Number(args.id), { thumbnailPath: "/thumbs/old-cover.jpg" }));
});

function showMemories(items: MediaItem[], overrides: Partial<MemoriesScreenProps> = {}) {
  const props: MemoriesScreenProps = {
    items,
    people: [],
    dashboardMoments: 0,
    calendarBounds: { min: "2024-05-01", max: "2024-05-31" },
    calendarFilter: {},
    searchQuery: "",
    onSearchQueryChange: vi.fn(),
    onSearch: vi.fn(),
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
  render(<MemoriesScreen {...props} />);
  return props;
}

const cardImage = (bucketId: string) => document.querySelector(`[data-bucket-id="${bucketId}"] img`)?.getAttribute("src");

describe("memory covers", () => {
  it("shows a stored cover that is not loaded once fetched, and stores a new one", async () => {
    showMemories([beach(1, "03"), beach(2, "09"), makeItem(3, { capturedAt: "2024-05-10T10:00:00" })]);
    await waitFor(() => expect(decodeURIComponent(cardImage("timeline:2024-05|beach") ?? "")).toContain("old-cover.jpg"));
    expect(host.callsOf("get_media_item_by_id_cmd")).toEqual([{ id: 99 }]);
    expect(host.callsOf("memory_bucket_get_covers_batch_cmd")).toEqual([{ payload: { bucketIds: ["timeline:2024-05|beach", "timeline:2024-05|_general"] } }]);

    const detail = screen.getByRole("region", { name: "Beach / coast" });
    await userEvent.click(within(detail).getByRole("button", { name: "Use as cover: img_1.jpg" }));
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
    showMemories([beach(1, "03", { aestheticScore: 9 }), beach(2, "09", { aestheticScore: 4 })]);
    await waitFor(() => expect(host.callsOf("memory_bucket_get_covers_batch_cmd")).toHaveLength(1));
    const detail = screen.getByRole("region", { name: "Beach / coast" });
    await userEvent.click(within(detail).getByRole("button", { name: "Use as cover: img_2.jpg" }));
    await within(detail).findByRole("button", { name: "Reset to auto" });

    answerRead({ "timeline:2024-05|beach": null });
    await new Promise((done) => setTimeout(done, 50));
    expect(within(detail).getByRole("button", { name: "Reset to auto" })).toBeTruthy();
    expect(decodeURIComponent(cardImage("timeline:2024-05|beach") ?? "")).toContain("/thumbs/2.jpg");
  });

  it("keeps the computed cover when the stored covers cannot be read", async () => {
    host.on("memory_bucket_get_covers_batch_cmd", () => {
      throw "not implemented: memory_bucket_get_covers_batch_cmd";
    });
    showMemories([beach(1, "03", { aestheticScore: 4 }), beach(2, "09", { aestheticScore: 9 })]);
    await waitFor(() => expect(host.callsOf("memory_bucket_get_covers_batch_cmd")).toHaveLength(1));
    expect(decodeURIComponent(cardImage("timeline:2024-05|beach") ?? "")).toContain("/thumbs/2.jpg");
  });
});

describe("the memories screen", () => {
  it("opens the seeded view once, and closes the capsule when another memory is chosen", async () => {
    const props = showMemories([beach(1, "03"), makeItem(3, { capturedAt: "2023-01-10T10:00:00", placeCity: "Oslo" })], { exploreSeed: "places" });
    expect(props.onExploreSeedConsumed).toHaveBeenCalledTimes(1);
    expect(screen.getByRole("button", { name: "Places" }).getAttribute("aria-pressed")).toBe("true");

    await userEvent.click(screen.getByRole("button", { name: "Timeline" }));
    fireEvent.doubleClick(screen.getByRole("button", { name: "Beach / coast" }));
    await screen.findByRole("dialog", { name: "Moments from Beach / coast" });
    // The capsule covers the page; a choice made behind it by the keyboard still closes it.
    fireEvent.click(screen.getAllByRole("button", { name: "January 2023" })[0]);
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
  });
});
