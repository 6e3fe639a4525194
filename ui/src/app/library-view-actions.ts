// What the library and time screens list: the search, the filter, the sort, the view
// and the open folder. Each change reloads the list once.

import { isFilterActive, type UtilityView } from "@/lib/media-filter";
import { core } from "@/platform";
import { useAppStore, type LibraryViewMode } from "@/store/app-store";
import type { MediaFilter } from "@/types/records";
import { mediaListTickets, reloadDepsKey, reloadMediaList, showSearch } from "./media-list";
import { patchShell, shell } from "./shell-store";

const app = () => useAppStore.getState();

const ignore = () => undefined;

// The tab last: its change asks for the list it shows (tab-reads.ts).
export function showLibraryGrid(): void {
  const a = app();
  a.setLibraryViewMode("grid");
  a.setCalendarSelectedDate(null);
  a.setTab("library");
}

// The most image-search hits a search takes, best first, beside its text matches.
const kImageHits = 80;

// The image search's hits for a query: none while its models are not ready, or when it
// fails (the text matches answer alone). Given up, as the search's other reads, once a
// newer load takes over.
async function imageHits(query: string, signal: AbortSignal): Promise<number[]> {
  if (!(shell().aiStatus?.clipReady ?? true)) return [];
  return core.vectorSearch(query, kImageHits, signal).catch(() => []);
}

// Runs the library search box's query; its result stands until the next reload.
export async function search(): Promise<void> {
  const query = app().searchQuery.trim();
  if (query === "") {
    patchShell({ libraryFiltersActive: false });
    await reloadMediaList().catch(ignore);
    return;
  }
  app().setLibraryViewMode("grid");
  app().setCalendarSelectedDate(null);
  patchShell({ loading: true });
  const ticket = mediaListTickets.issue();
  const signal = mediaListTickets.signalOf(ticket);
  try {
    const hits = await imageHits(query, signal);
    if (!signal.aborted) await showSearch(ticket, { text: query, hits });
  } catch {
    // A failed search leaves the list as it was.
  } finally {
    patchShell({ loading: false });
  }
}

// Shows the library filtered as another screen asks.
export async function openFilteredLibrary(filter: MediaFilter): Promise<void> {
  await changeAndReload(() => {
    app().setLibraryFilter(filter);
    patchShell({ libraryFiltersActive: isFilterActive(filter) });
    showLibraryGrid();
  });
}

// Runs a change of the state the media list follows, then reloads the list unless the
// change itself made the reload effect run (so one change asks the core once).
export async function changeAndReload(change: () => void): Promise<void> {
  const before = reloadDepsKey();
  change();
  if (reloadDepsKey() === before) await reloadMediaList().catch(ignore);
}

// The library's filter, marked active or not, and the list it gives.
export async function applyLibraryFilter(filter: MediaFilter, active: boolean): Promise<void> {
  await changeAndReload(() => {
    app().setLibraryFilter(filter);
    patchShell({ libraryFiltersActive: active });
  });
}

// The way back from a search or filter that matched nothing: the whole library.
export async function showAllMedia(): Promise<void> {
  await changeAndReload(() => {
    app().setSearchQuery("");
    app().setLibraryFilter({});
    app().setLibraryUtilityView("everything");
    patchShell({ libraryFiltersActive: false });
  });
}

export async function setLibraryUtilityView(view: UtilityView): Promise<void> {
  await changeAndReload(() => app().setLibraryUtilityView(view));
}

export async function setSort(sortBy: string, ascending: boolean): Promise<void> {
  await changeAndReload(() => app().setSort(sortBy, ascending));
}

// Switching views closes any open folder.
export async function setLibraryViewMode(mode: LibraryViewMode): Promise<void> {
  await changeAndReload(() => {
    app().setLibraryViewMode(mode);
    app().setLibraryOpenFolder(null);
    app().setCalendarSelectedDate(null);
  });
}

// Opens a folder group of the folders view, or goes back to the groups with null.
export async function openLibraryFolder(label: string | null): Promise<void> {
  await changeAndReload(() => app().setLibraryOpenFolder(label));
}

// The library filtered by one scene label, on top of the current filter.
export async function openTopScene(label: string): Promise<void> {
  if (label.trim() === "") return;
  await openFilteredLibrary({ ...app().libraryFilter, smartLabel: label });
}
