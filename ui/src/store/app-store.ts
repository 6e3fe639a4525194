// The global store: the state that the shell and every screen share. It changes only
// through its actions, which are plain and synchronous; a write of a value equal to
// the current one (structurally, for lists and records) wakes no subscriber, and
// partial writes merge into the state.

import { create } from "zustand";
import { deepEqual } from "@/lib/equal";
import type { UtilityView } from "@/lib/media-filter";
import type { AppSettings, DuplicateGroup, DuplicateOutline, MediaFilter, MediaItem, ScanProgress } from "@/types/records";

export type TabId =
  | "home"
  | "library"
  | "cleanup"
  | "people"
  | "memories"
  | "time"
  | "map"
  | "export"
  | "activity"
  | "settings";

export type LibraryViewMode = "grid" | "folders" | "stacks";
export type TimeBrowseScope = "day" | "month" | "year";

export interface AppData {
  tab: TabId;
  roots: string[];
  // The current media list's first items; the library and time screens page through
  // the whole of theirs (app/media-list.ts).
  items: MediaItem[];
  selected: MediaItem | null;
  scan: ScanProgress | null;
  enrichment: ScanProgress | null;
  // The duplicate groups whole, as the clean-up shows them; loaded there.
  duplicates: DuplicateGroup[];
  // The same groups outlined (ids, bytes and favourite marks of their members): the
  // home screen's figures and the library's stacks, loaded at start.
  duplicateOutline: DuplicateOutline[];
  dupThreshold: number;
  settings: AppSettings | null;
  onboardingOpen: boolean;
  searchQuery: string;
  sortBy: string;
  sortAsc: boolean;
  libraryFilter: MediaFilter;
  libraryUtilityView: UtilityView;
  libraryViewMode: LibraryViewMode;
  // The folder group open in the folders view, or null for the groups themselves.
  libraryOpenFolder: string | null;
  calendarSelectedDate: string | null;
  timeBrowseScope: TimeBrowseScope;
  timeMonthKey: string | null;
  timeBrowseYear: number | null;
  librarySelectedIds: number[];
}

export interface AppActions {
  setTab(tab: TabId): void;
  setRoots(roots: string[]): void;
  setItems(items: MediaItem[]): void;
  setSelected(item: MediaItem | null): void;
  setScan(scan: ScanProgress | null): void;
  setEnrichment(enrichment: ScanProgress | null): void;
  setDuplicates(groups: DuplicateGroup[]): void;
  setDuplicateOutline(outline: DuplicateOutline[]): void;
  setDupThreshold(threshold: number): void;
  setSettings(settings: AppSettings | null): void;
  setOnboardingOpen(open: boolean): void;
  setSearchQuery(query: string): void;
  setLibraryFilter(filter: MediaFilter): void;
  setLibraryUtilityView(view: UtilityView): void;
  setLibraryViewMode(mode: LibraryViewMode): void;
  setLibraryOpenFolder(label: string | null): void;
  setCalendarSelectedDate(date: string | null): void;
  setSort(sortBy: string, sortAsc: boolean): void;
  setTimeBrowse(browse: { scope: TimeBrowseScope; monthKey?: string | null; year?: number | null }): void;
  toggleLibrarySelectedId(id: number): void;
  // Replaces the selection with these ids, repeats dropped ("select all").
  selectLibraryIds(ids: number[]): void;
  clearLibrarySelectedIds(): void;
}

export type AppState = AppData & AppActions;

export const kInitialAppData: AppData = {
  tab: "home",
  roots: [],
  items: [],
  selected: null,
  scan: null,
  enrichment: null,
  duplicates: [],
  duplicateOutline: [],
  dupThreshold: 10,
  settings: null,
  onboardingOpen: false,
  searchQuery: "",
  sortBy: "captured_at",
  sortAsc: false,
  libraryFilter: {},
  libraryUtilityView: "personal",
  libraryViewMode: "grid",
  libraryOpenFolder: null,
  calendarSelectedDate: null,
  timeBrowseScope: "day",
  timeMonthKey: null,
  timeBrowseYear: null,
  librarySelectedIds: [],
};

// The keys of `patch` whose values differ from the state's; an empty result means the
// write changes nothing and must not notify.
export function changedPart<S extends object>(state: S, patch: Partial<S>): Partial<S> | null {
  const changed: Partial<S> = {};
  let any = false;
  for (const key of Object.keys(patch) as (keyof S)[]) {
    if (!deepEqual(state[key], patch[key])) {
      changed[key] = patch[key];
      any = true;
    }
  }
  return any ? changed : null;
}

export const useAppStore = create<AppState>()((set, get) => {
  const write = (patch: Partial<AppData>) => {
    const changed = changedPart<AppData>(get(), patch);
    if (changed) set(changed);
  };
  return {
    ...kInitialAppData,
    setTab: (tab) => write({ tab }),
    setRoots: (roots) => write({ roots }),
    setItems: (items) => write({ items }),
    setSelected: (selected) => write({ selected }),
    setScan: (scan) => write({ scan }),
    setEnrichment: (enrichment) => write({ enrichment }),
    setDuplicates: (duplicates) => write({ duplicates }),
    setDuplicateOutline: (duplicateOutline) => write({ duplicateOutline }),
    setDupThreshold: (dupThreshold) => write({ dupThreshold }),
    setSettings: (settings) => write({ settings }),
    setOnboardingOpen: (onboardingOpen) => write({ onboardingOpen }),
    setSearchQuery: (searchQuery) => write({ searchQuery }),
    setLibraryFilter: (libraryFilter) => write({ libraryFilter }),
    setLibraryUtilityView: (libraryUtilityView) => write({ libraryUtilityView }),
    setLibraryViewMode: (libraryViewMode) => write({ libraryViewMode }),
    setLibraryOpenFolder: (libraryOpenFolder) => write({ libraryOpenFolder }),
    setCalendarSelectedDate: (calendarSelectedDate) => write({ calendarSelectedDate }),
    setSort: (sortBy, sortAsc) => write({ sortBy, sortAsc }),
    setTimeBrowse: ({ scope, monthKey, year }) =>
      write({
        timeBrowseScope: scope,
        timeMonthKey: scope === "month" ? monthKey ?? null : null,
        timeBrowseYear: scope === "year" && year !== undefined && year !== null ? year : null,
      }),
    toggleLibrarySelectedId: (id) => {
      const ids = get().librarySelectedIds;
      write({ librarySelectedIds: ids.includes(id) ? ids.filter((x) => x !== id) : [...ids, id] });
    },
    selectLibraryIds: (ids) => write({ librarySelectedIds: [...new Set(ids)] }),
    clearLibrarySelectedIds: () => write({ librarySelectedIds: [] }),
  };
});

// Puts the store back to its initial state (tests and a fresh shell).
export function resetAppStore(): void {
  useAppStore.setState(kInitialAppData);
}
