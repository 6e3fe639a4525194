import { beforeEach, describe, expect, it } from "vitest";
import { useAppStore } from "@/store/app-store";
import { makeItem } from "@/testing/data";
import type { FakeHost } from "@/testing/fake-host";
import { freshState } from "@/testing/fresh-state";
import { updateItem } from "./item-actions";
import { patchShell, shell } from "./shell-store";

const app = () => useAppStore.getState();

let host: FakeHost;
beforeEach(() => {
  host = freshState();
  host.answer({ get_media_count: 0, get_media_filtered: [] });
});

describe("updateItem", () => {
  it("takes an item that left the filtered list out of the list, the selection and the viewer", async () => {
    const items = [makeItem(1), makeItem(2), makeItem(3)];
    host.answer({ get_media_filtered: [items[0], items[2]] });
    app().setTab("library");
    app().setItems(items);
    app().setSelected(items[1]);
    app().toggleLibrarySelectedId(2);
    patchShell({ lightbox: { items, index: 1 } });
    await updateItem(makeItem(2, { captureKind: "screenshot" }));
    expect(app().items.map((i) => i.id)).toEqual([1, 3]);
    expect(app().selected).toBeNull();
    expect(app().librarySelectedIds).toEqual([]);
    expect(shell().lightbox).toEqual({ items: [items[0], items[2]], index: 1 });
  });

  it("asks the catalogue when the filter names a person", async () => {
    const updated = makeItem(5, { isProtected: true });
    host.answer({ get_media_filtered: [updated] });
    app().setTab("library");
    app().setItems([makeItem(5)]);
    app().setLibraryFilter({ personId: 4 });
    patchShell({ libraryFiltersActive: true });
    await updateItem(updated);
    expect(host.callsOf("get_media_filtered")[0]).toMatchObject({
      req: { offset: 0, limit: 2, filter: { personId: 4, idIn: [5] } },
    });
    expect(app().items).toEqual([updated]);
  });
});
