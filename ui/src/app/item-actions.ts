// Changes to single items: their protection, their tags, and the changed copy a
// command returned, given to every list that shows the item.

import { localFilterMatch } from "@/lib/media-filter";
import type { MediaSource } from "@/lib/media-source";
import { core } from "@/platform";
import { useAppStore } from "@/store/app-store";
import type { MediaItem } from "@/types/records";
import { currentEffectiveFilter, reloadMediaList, useGridLists } from "./media-list";
import { bumpLibraryVersion, patchShell, shell } from "./shell-store";
import { withoutItem } from "./viewer-actions";

const app = () => useAppStore.getState();

const ignore = () => undefined;

function replaceItem(list: MediaItem[], item: MediaItem): MediaItem[] {
  return list.map((x) => (x.id === item.id ? item : x));
}

// The browsed lists the shell shows: the grids' sources and the viewer's.
function browsedSources(): MediaSource[] {
  const lists = useGridLists.getState();
  const lightbox = shell().lightbox;
  const sources = [lists.library?.source, lists.time?.source, lightbox && "source" in lightbox ? lightbox.source : undefined];
  return [...new Set(sources.filter((s): s is MediaSource => s !== undefined))];
}

// Gives the browsed lists that hold the item at hand its changed copy.
function changeBrowsed(id: number, change: (item: MediaItem) => MediaItem): void {
  for (const source of browsedSources()) {
    const position = source.positionOf(id);
    const item = position >= 0 ? source.at(position) : undefined;
    if (item) source.replaceItem(change(item));
  }
}

export async function toggleProtection(id: number, value: boolean): Promise<void> {
  try {
    await core.setProtected(id, value);
  } catch {
    return; // nothing changed in the catalogue, so nothing changes on screen
  }
  const a = app();
  const mark = (item: MediaItem) => (item.id === id ? { ...item, isProtected: value } : item);
  a.setItems(a.items.map(mark));
  if (a.selected?.id === id) a.setSelected(mark(a.selected));
  changeBrowsed(id, mark);
  const lightbox = shell().lightbox;
  if (lightbox && "items" in lightbox) patchShell({ lightbox: { ...lightbox, items: lightbox.items.map(mark) } });
  await reloadMediaList().catch(ignore);
}

async function stillMatches(item: MediaItem): Promise<boolean> {
  const filter = currentEffectiveFilter();
  const local = localFilterMatch(item, filter);
  if (local !== "verify_db") return local === "match";
  const a = app();
  const found = await core.getMediaFiltered({
    offset: 0,
    limit: 2,
    sortBy: a.sortBy,
    ascending: a.sortAsc,
    filter: { ...filter, idIn: [item.id] },
  });
  return found.some((x) => x.id === item.id);
}

// Takes in an item a command returned: it replaces its old copy where it is shown, or
// leaves the list, the selection and the viewer when it no longer matches the filter.
export async function updateItem(item: MediaItem): Promise<void> {
  bumpLibraryVersion();
  const matches = await stillMatches(item).catch(() => true);
  const a = app();
  const lightbox = shell().lightbox;
  if (matches) {
    a.setItems(replaceItem(a.items, item));
    if (a.selected?.id === item.id) a.setSelected(item);
    changeBrowsed(item.id, () => item);
    if (lightbox && "items" in lightbox) patchShell({ lightbox: { ...lightbox, items: replaceItem(lightbox.items, item) } });
  } else {
    a.setItems(a.items.filter((x) => x.id !== item.id));
    if (a.librarySelectedIds.includes(item.id)) a.toggleLibrarySelectedId(item.id);
    if (a.selected?.id === item.id) a.setSelected(null);
    // A browsed list loses the item with the reload below; the viewer then shows what
    // came into its place (viewer-host.tsx).
    if (lightbox && "items" in lightbox) patchShell({ lightbox: withoutItem(lightbox, item.id) });
  }
  await reloadMediaList().catch(ignore);
}

export async function reloadUserTags(): Promise<void> {
  const selected = app().selected;
  patchShell({ userTags: selected ? await core.listUserTags(selected.id).catch(() => []) : [] });
}

export function setTagDraft(tagDraft: string): void {
  patchShell({ tagDraft });
}
