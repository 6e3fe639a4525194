import { waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { useAppStore } from "@/store/app-store";
import { makeItem } from "@/testing/data";
import type { FakeHost } from "@/testing/fake-host";
import { freshState } from "@/testing/fresh-state";
import { useGridLists } from "./media-list";
import { search, showAllMedia } from "./library-view-actions";
import { patchShell, shell } from "./shell-store";

const app = () => useAppStore.getState();

let host: FakeHost;
beforeEach(() => {
  host = freshState();
  host.answer({ get_media_count: 0, get_media_filtered: [] });
});

describe("showAllMedia", () => {
  it("clears the search, the filters and the utility view and loads the whole library", async () => {
    app().setTab("library");
    app().setSearchQuery("zebra");
    app().setLibraryFilter({ mediaType: "video" });
    app().setLibraryUtilityView("screenshots");
    patchShell({ libraryFiltersActive: true });
    host.answer({ get_media_count: 3, get_media_filtered: [makeItem(1)] });
    await showAllMedia();
    expect(app()).toMatchObject({ searchQuery: "", libraryFilter: {}, libraryUtilityView: "everything" });
    expect(shell().libraryFiltersActive).toBe(false);
  });
});

describe("search", () => {
  // A search typed further left the image search of the one before it running in the
  // core, its model's ranking of every stored picture done for nobody.
  it("gives up the image search of a search typed further and shows the last one's", async () => {
    const ranked: ((ids: number[]) => void)[] = [];
    host.on("vector_search_cmd", () => new Promise<number[]>((resolve) => ranked.push(resolve)));
    host.answer({ get_media_months: [{ month: "2024-05", count: 1, videos: 0 }], get_media_month_page: [makeItem(9)] });
    app().setTab("library");
    app().setSearchQuery("b");
    const first = search();
    await waitFor(() => expect(ranked).toHaveLength(1));
    app().setSearchQuery("be");
    const second = search();
    await waitFor(() => expect(ranked).toHaveLength(2));
    expect(host.givenUp).toEqual(["vector_search_cmd"]);
    ranked[1]([9]);
    await Promise.all([first, second]);
    expect(host.callsOf("vector_search_cmd")).toEqual([
      { query: "b", limit: 80 },
      { query: "be", limit: 80 },
    ]);
    // The first search asked for nothing more.
    expect(host.callsOf("get_media_months")).toEqual([{ req: { filter: {}, search: { text: "be", hits: [9] } } }]);
    expect(useGridLists.getState().library!.total).toBe(1);
    expect(app().items).toEqual([makeItem(9)]);
  });
});
