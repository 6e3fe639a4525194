import { beforeEach, describe, expect, it } from "vitest";
import { useAppStore } from "@/store/app-store";
import { makeItem } from "@/testing/data";
import type { FakeHost } from "@/testing/fake-host";
import { freshState } from "@/testing/fresh-state";
import { showAllMedia } from "./library-view-actions";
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
