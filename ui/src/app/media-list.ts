// Loading the current media list for the shown screen, and the effective filter it is
// loaded with.
//
// Answers can arrive out of order (reloads started by state changes are not
// serialised), so every load that replaces the list takes a ticket, and an answer
// older than the newest answer already shown is dropped: the latest request wins.

import { useMemo } from "react";
import { effectiveFilter } from "@/lib/media-filter";
import { core } from "@/platform";
import { useAppStore, type AppData } from "@/store/app-store";
import type { MediaFilter, MediaItem } from "@/types/records";
import { patchShell, shell, useShellStore } from "./shell-store";

export const kMaxListItems = 1200;
const kMinDefaultLoad = 200;

// How many items the default list asks for, given the library's size.
export function mediaListLimit(count: number): number {
  return Math.min(kMaxListItems, Math.max(count, kMinDefaultLoad));
}

class LatestWins {
  private issued = 0;
  private shown = 0;

  issue(): number {
    this.issued += 1;
    return this.issued;
  }

  // Runs show() unless a newer ticket's answer is already shown.
  offer(ticket: number, show: () => void): boolean {
    if (ticket < this.shown) return false;
    this.shown = ticket;
    show();
    return true;
  }
}

export const mediaListTickets = new LatestWins();

export function showItems(ticket: number, items: MediaItem[]): void {
  mediaListTickets.offer(ticket, () => useAppStore.getState().setItems(items));
}

interface FilterInputs {
  tab: string;
  libraryFilter: MediaFilter;
  libraryUtilityView: string;
  libraryFiltersActive: boolean;
  separateUtilityCaptures: boolean;
}

const filterOf = (inputs: FilterInputs): MediaFilter =>
  effectiveFilter({
    tab: inputs.tab,
    libraryFilter: inputs.libraryFilter,
    libraryFiltersActive: inputs.libraryFiltersActive,
    utilityView: inputs.libraryUtilityView,
    separateUtilityCaptures: inputs.separateUtilityCaptures,
  });

export function currentEffectiveFilter(): MediaFilter {
  const app = useAppStore.getState();
  return filterOf({
    ...app,
    libraryFiltersActive: shell().libraryFiltersActive,
    separateUtilityCaptures: app.settings?.separateUtilityCaptures ?? true,
  });
}

// The inputs the reload effect follows, as one text: equal texts, no reload.
export function reloadDepsKey(): string {
  const app = useAppStore.getState();
  return JSON.stringify([
    app.sortBy,
    app.sortAsc,
    app.tab,
    app.calendarSelectedDate,
    app.timeBrowseScope,
    app.timeMonthKey,
    app.timeBrowseYear,
    app.libraryUtilityView,
    app.libraryFilter,
    shell().libraryFiltersActive,
    currentEffectiveFilter(),
    app.settings?.calendarUseMtimeFallback ?? false,
  ]);
}

export function useMtimeFallback(): boolean {
  return useAppStore((s) => s.settings?.calendarUseMtimeFallback ?? false);
}

// The effective filter for components and effects; its identity changes only when
// its content does, so effects keyed on it run only for real changes.
export function useEffectiveFilter(): MediaFilter {
  const tab = useAppStore((s) => s.tab);
  const libraryFilter = useAppStore((s) => s.libraryFilter);
  const libraryUtilityView = useAppStore((s) => s.libraryUtilityView);
  const separateUtilityCaptures = useAppStore((s) => s.settings?.separateUtilityCaptures ?? true);
  const libraryFiltersActive = useShellStore((s) => s.libraryFiltersActive);
  const key = JSON.stringify(
    filterOf({ tab, libraryFilter, libraryUtilityView, libraryFiltersActive, separateUtilityCaptures }),
  );
  return useMemo(() => JSON.parse(key) as MediaFilter, [key]);
}

const pad2 = (n: number) => String(n).padStart(2, "0");

// First and last day of a "YYYY-MM" month, or null for an invalid key.
export function monthBounds(monthKey: string | null): { after: string; before: string } | null {
  const match = /^(\d{1,6})-(\d{1,2})$/.exec(monthKey ?? "");
  if (!match) return null;
  const year = Number(match[1]);
  const month = Number(match[2]);
  if (month < 1 || month > 12) return null;
  const lastDay = new Date(Date.UTC(year, month, 0)).getUTCDate();
  return { after: `${year}-${pad2(month)}-01`, before: `${year}-${pad2(month)}-${pad2(lastDay)}` };
}

async function loadTimeItems(app: AppData, filter: MediaFilter): Promise<MediaItem[]> {
  const base = { offset: 0, limit: kMaxListItems, sortBy: app.sortBy, ascending: app.sortAsc };
  if (app.timeBrowseScope === "month") {
    const bounds = monthBounds(app.timeMonthKey);
    if (!bounds) return [];
    return core.getMediaFiltered({
      ...base,
      filter: { ...filter, capturedAfter: bounds.after, capturedBefore: bounds.before },
    });
  }
  if (app.timeBrowseScope === "year") {
    if (app.timeBrowseYear === null) return [];
    const year = app.timeBrowseYear;
    return core.getMediaFiltered({
      ...base,
      filter: { ...filter, capturedAfter: `${year}-01-01`, capturedBefore: `${year}-12-31` },
    });
  }
  if (!app.calendarSelectedDate) return [];
  return core.getMediaForCalendarDate({
    date: app.calendarSelectedDate,
    sortBy: app.sortBy,
    ascending: app.sortAsc,
    limit: kMaxListItems,
    filter,
    useMtimeFallback: app.settings?.calendarUseMtimeFallback ?? false,
  });
}

// Screens that show no media list: the memories and people screens read their figures
// and media from the core themselves.
const kListlessTabs = new Set(["activity", "settings", "memories", "people"]);

// Reloads the media list of the current screen. Rejects when a command fails; the
// list then keeps its old value.
export async function reloadMediaList(): Promise<void> {
  const app = useAppStore.getState();
  const filter = currentEffectiveFilter();
  if (kListlessTabs.has(app.tab)) return;
  const ticket = mediaListTickets.issue();
  if (app.tab === "map") {
    showItems(ticket, []);
    return;
  }
  if (app.tab === "time") {
    showItems(ticket, await loadTimeItems(app, filter));
    return;
  }
  const count = await core.getMediaCount();
  patchShell({ mediaTotal: count });
  const items = await core.getMediaFiltered({
    offset: 0,
    limit: mediaListLimit(count),
    sortBy: app.sortBy,
    ascending: app.sortAsc,
    filter,
  });
  showItems(ticket, items);
  patchShell({ mapRefreshNonce: shell().mapRefreshNonce + 1 });
}
