// Loading the current media list for the shown screen, and the effective filter it is
// loaded with.
//
// The library and time screens browse paged lists (lib/paged-media.ts): a reload asks
// the core for the months of the list with their sizes and shows the list at once; its
// items are loaded page by page as the grid shows them. Reloading the same list (same
// scope and sort) keeps its object and only takes the new month sizes, so a grid
// scrolled down stays where it is while the library changes. Other screens get the
// first items of the library in `items`.
//
// Answers can arrive out of order (reloads started by state changes are not
// serialised), so every load that replaces the list takes a ticket, and an answer
// older than the newest answer already shown is dropped: the latest request wins. A new
// ticket gives up the loads of the older ones (a search typed letter by letter asks
// anew at each): the core stops their reads, and they end quietly, showing nothing.

import { useMemo } from "react";
import { create } from "zustand";
import { kMaxCapsuleItems } from "@/lib/capsule-limit";
import { effectiveFilter } from "@/lib/media-filter";
import { monthsInOrder, type MediaSource } from "@/lib/media-source";
import { PagedMedia } from "@/lib/paged-media";
import { core } from "@/platform";
import { useAppStore, type AppData } from "@/store/app-store";
import { completeFolderTiles, sortedLabels, type FolderTiles } from "@/lib/folder-tiles";
import type { MediaFilter, MediaFoldersQuery, MediaItem, MediaMonthCount, MediaScope, MediaSearch } from "@/types/records";
import { patchShell, shell, useShellStore } from "./shell-store";

export const kMaxListItems = 1200;
const kMinDefaultLoad = 200;

// A browsed list: what it lists (its key), its items, and its size with the videos
// among them, for the figures over the grids.
export interface GridList {
  key: string;
  // The folder group it lists, when it is an open folder of the folders view.
  folder: string | null;
  // The text of the search whose matches it lists, which no filter narrows.
  search?: string | null;
  source: MediaSource;
  total: number;
  videos: number;
  // Only the first months are counted yet (a search's first page shown before every
  // match is counted): the figures say what is found so far, and more may follow.
  counting?: boolean;
}

export interface GridLists {
  // The library grid's list: the filtered library, an open folder, or a search's results.
  library: GridList | null;
  // The folder groups of the library's folders view while no folder is open.
  folders: FolderTiles | null;
  // The time screen's period.
  time: GridList | null;
}

// Written only here and by the shell's actions; objects held by reference, so no
// structural comparison on writes.
export const useGridLists = create<GridLists>(() => ({ library: null, folders: null, time: null }));

export function resetGridLists(): void {
  useGridLists.setState({ library: null, folders: null, time: null });
  folderLabelsAhead = false;
  labelsAhead = null;
  timeListAhead = null;
}

// How many items the default list asks for, given the library's size.
export function mediaListLimit(count: number): number {
  return Math.min(kMaxListItems, Math.max(count, kMinDefaultLoad));
}

// What a load given up for a newer one rejects with; reloadMediaList passes it over.
export class Superseded extends Error {
  constructor() {
    super("superseded by a newer load");
  }
}

class LatestWins {
  private issued = 0;
  private shown = 0;
  private newest = new AbortController();

  issue(): number {
    this.newest.abort(new Superseded());
    this.newest = new AbortController();
    this.issued += 1;
    return this.issued;
  }

  // Aborted once a newer ticket is issued.
  signalOf(ticket: number): AbortSignal {
    return ticket === this.issued ? this.newest.signal : AbortSignal.abort(new Superseded());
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

const oldestFirstOf = (app: Pick<AppData, "sortBy" | "sortAsc">) => app.sortBy === "captured_at" && app.sortAsc;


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
    app.libraryViewMode,
    app.libraryOpenFolder,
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

// The time screen's period as a grid's scope; null without a period (an invalid month
// key included). It lists what the calendar counts: without the file-date fallback,
// items dated only by their file's time are on no day of it.
export function periodScope(app: AppData, filter: MediaFilter): MediaScope | null {
  const dates = { useMtimeFallback: app.settings?.calendarUseMtimeFallback ?? false, calendarDates: true };
  if (app.timeBrowseScope === "month") {
    const bounds = monthBounds(app.timeMonthKey);
    return bounds ? { filter: { ...filter, capturedAfter: bounds.after, capturedBefore: bounds.before }, ...dates } : null;
  }
  if (app.timeBrowseScope === "year") {
    if (app.timeBrowseYear === null) return null;
    const year = app.timeBrowseYear;
    return { filter: { ...filter, capturedAfter: `${year}-01-01`, capturedBefore: `${year}-12-31` }, ...dates };
  }
  if (!app.calendarSelectedDate) return null;
  return { filter, day: app.calendarSelectedDate, ...dates };
}

// The items of the time screen's period, for the memory capsule that replays them (it
// holds them all): in list order, at most kMaxCapsuleItems.
export async function loadPeriodMoments(): Promise<MediaItem[]> {
  const app = useAppStore.getState();
  const scope = periodScope(app, currentEffectiveFilter());
  if (!scope) return [];
  const base = { sortBy: app.sortBy, ascending: app.sortAsc, offset: 0, limit: kMaxCapsuleItems };
  if (scope.day) {
    return core.getMediaForCalendarDate({ ...base, date: scope.day, filter: scope.filter, useMtimeFallback: scope.useMtimeFallback });
  }
  // The month's or year's items as the calendar dates them, which the filter alone
  // cannot say.
  const ids = await core.getMediaIds(scope);
  if (ids.length === 0) return [];
  return core.getMediaFiltered({ ...base, filter: { ...scope.filter, idIn: ids.slice(0, kMaxCapsuleItems) } });
}

type Listed = "library" | "time";

const figuresOf = (counts: MediaMonthCount[]) => ({
  total: counts.reduce((sum, c) => sum + c.count, 0),
  videos: counts.reduce((sum, c) => sum + c.videos, 0),
});

const kPageSize = 100;

// A list's first page asked for before its months are known, for the month it is
// expected in; taken when that month comes first.
interface EarlyPage {
  month: string;
  answer: Promise<MediaItem[]>;
}

const listKey = (which: Listed, app: AppData, scope: MediaScope) => JSON.stringify([which, scope, app.sortBy, app.sortAsc]);

// A paged list of these months of a scope, sorted as `app` says: the list already
// shown when it lists the same (relaid out to the new sizes when `show` runs), else a
// new one whose first page is loaded first, so the grid paints with its first
// thumbnails.
async function pagedList(which: Listed, app: AppData, scope: MediaScope, counts: MediaMonthCount[], counting = false, early?: EarlyPage) {
  const { sortBy, sortAsc: ascending } = app;
  const key = listKey(which, app, scope);
  const months = monthsInOrder(counts, oldestFirstOf(app));
  const shown = useGridLists.getState()[which];
  let source: PagedMedia;
  let relayout: (() => void) | null = null;
  // A list still counting is always a new one: the list shown stays as it was, to be
  // put back should the count fail.
  if (!counting && shown?.key === key && shown.source instanceof PagedMedia) {
    source = shown.source;
    relayout = () => source.relayout(months);
  } else {
    source = new PagedMedia(months, (month, offset, limit) => {
      if (early && early.month === month && offset === 0 && limit === kPageSize) {
        const { answer } = early;
        early = undefined;
        return answer;
      }
      return core.getMediaMonthPage({ month, offset, limit, sortBy, ascending, scope });
    }, { pageSize: kPageSize });
    await source.load(0);
  }
  const list: GridList = { key, folder: scope.folder ?? null, search: scope.search?.text ?? null, source, ...figuresOf(counts), counting };
  return { list, relayout };
}

// Shows the paged list of these months (see pagedList) unless a newer reload's answer
// is shown; `extra` is written with it.
async function showPaged(
  ticket: number,
  which: Listed,
  app: AppData,
  scope: MediaScope,
  counts: MediaMonthCount[],
  extra: Partial<GridLists> = {},
): Promise<void> {
  showList(ticket, which, await pagedList(which, app, scope, counts), extra);
}

// Shows a paged list made by pagedList unless a newer reload's answer is shown; `extra`
// is written with it.
function showList(
  ticket: number,
  which: Listed,
  { list, relayout }: Awaited<ReturnType<typeof pagedList>>,
  extra: Partial<GridLists> = {},
): void {
  mediaListTickets.offer(ticket, () => {
    relayout?.();
    useGridLists.setState({ [which]: list, ...extra });
    const first = list.source.at(0);
    useAppStore.getState().setItems(first ? list.source.neighboursOf(first.id) : []);
  });
}

// Screens that show no media list: the memories and people screens read their figures
// and media from the core themselves (the home screen too, below).
const kListlessTabs = new Set(["activity", "settings", "memories", "people"]);

// The library's count. Asked for while the same is on its way, the library unchanged
// since, it waits for that answer: the shell's start-up and the first list load ask for
// it side by side, and each request holds one of the browser's few connections to the
// core while the screen the user opens waits for its own.
let countOnItsWay: { version: number; answer: Promise<number> } | null = null;

export function libraryCount(): Promise<number> {
  const version = shell().libraryVersion;
  if (countOnItsWay?.version === version) return countOnItsWay.answer;
  const answer = core.getMediaCount();
  const asked = { version, answer };
  const done = () => {
    if (countOnItsWay === asked) countOnItsWay = null;
  };
  answer.then(done, done);
  countOnItsWay = asked;
  return answer;
}

// The months of a scope as the core counts them. A scope asked for while the same is
// on its way, the library unchanged since, waits for that answer: the library's list
// made ready ahead and the library's own first load, or the time screen's reloads at
// its start, ask for the same months side by side. An asker that gives up through its
// signal rejects with Superseded; the request itself is given up once every asker has,
// the reload that took over included.
interface MonthsAsked {
  answer: Promise<MediaMonthCount[]>;
  request: AbortController;
  askers: number;
}

const monthsOnTheirWay = new Map<string, MonthsAsked>();

function monthsOf(scope: MediaScope, signal?: AbortSignal): Promise<MediaMonthCount[]> {
  if (signal?.aborted) return Promise.reject(new Superseded());
  const key = JSON.stringify([scope, shell().libraryVersion]);
  let asked = monthsOnTheirWay.get(key);
  if (!asked) {
    const request = new AbortController();
    const answer = core.getMediaMonths(scope, request.signal);
    const made: MonthsAsked = { answer, request, askers: 0 };
    const done = () => {
      if (monthsOnTheirWay.get(key) === made) monthsOnTheirWay.delete(key);
    };
    answer.then(done, done);
    monthsOnTheirWay.set(key, made);
    asked = made;
  }
  const shared = asked;
  shared.askers += 1;
  if (!signal) return shared.answer;
  return new Promise((resolve, reject) => {
    signal.addEventListener(
      "abort",
      () => {
        reject(new Superseded());
        shared.askers -= 1;
        // The reload that took over asks for its months right away: the same ones keep
        // their request.
        queueMicrotask(() => {
          if (shared.askers > 0) return;
          shared.request.abort();
          if (monthsOnTheirWay.get(key) === shared) monthsOnTheirWay.delete(key);
        });
      },
      { once: true },
    );
    shared.answer.then(resolve, reject);
  });
}

// The library's list made ready while another screen is shown, once, so that a first
// visit of the library paints at once; the visit's own reload then takes the list up
// (or makes another when the library's view asks for another). A visit that comes
// before it is ready does not wait for it: the core answers in order, and the visit's
// own requests may be answered first. Failures are passed over: the visit loads the
// list itself.
let prefetching = false;

export async function prefetchLibraryList(): Promise<void> {
  if (prefetching || useGridLists.getState().library) return;
  prefetching = true;
  const app = useAppStore.getState();
  const filter = filterOf({
    ...app,
    tab: "library",
    libraryFiltersActive: shell().libraryFiltersActive,
    separateUtilityCaptures: app.settings?.separateUtilityCaptures ?? true,
  });
  const scope = libraryScope(app, filter);
  try {
    const { list } = await pagedList("library", app, scope, await monthsOf(scope));
    if (!useGridLists.getState().library) useGridLists.setState({ library: list });
  } catch {
    // The visit loads it.
  } finally {
    prefetching = false;
  }
}

function libraryScope(app: AppData, filter: MediaFilter): MediaScope {
  const folder = app.libraryViewMode === "folders" ? app.libraryOpenFolder : null;
  return folder === null ? { filter } : { filter, folder };
}

// A day or a month of the time screen lies in one month of the grid, its own but where
// the file's date stands in for a missing capture date: its first page is asked for
// beside the months, unless the list shown is already this one.
function earlyTimePage(app: AppData, scope: MediaScope): EarlyPage | undefined {
  const month = scope.day ? scope.day.slice(0, 7) : app.timeBrowseScope === "month" ? app.timeMonthKey : null;
  if (!month || useGridLists.getState().time?.key === listKey("time", app, scope)) return undefined;
  const answer = core.getMediaMonthPage({ month, offset: 0, limit: kPageSize, sortBy: app.sortBy, ascending: app.sortAsc, scope });
  // A failed page is asked for again as the grid wants it; an unused one is dropped.
  answer.catch(() => undefined);
  return { month, answer };
}

// The time screen's first list asked for ahead (time-ahead.ts), taken once by the load
// of the same list while the library is as it was.
let timeListAhead: { key: string; counts: Promise<MediaMonthCount[]>; early?: EarlyPage } | null = null;

const aheadKey = (app: AppData, scope: MediaScope) => JSON.stringify([listKey("time", app, scope), shell().libraryVersion]);

// Asks for the list of a month of the time screen, the one its calendar opens on.
export function askTimeListAhead(monthKey: string): void {
  const app: AppData = { ...useAppStore.getState(), timeBrowseScope: "month", timeMonthKey: monthKey };
  const scope = periodScope(app, currentEffectiveFilter());
  if (!scope || useGridLists.getState().time?.key === listKey("time", app, scope)) return;
  const counts = core.getMediaMonths(scope);
  counts.catch(() => undefined);
  timeListAhead = { key: aheadKey(app, scope), counts, early: earlyTimePage(app, scope) };
}

// The answer, or Superseded once the signal is aborted.
function unlessSuperseded<T>(answer: Promise<T>, signal: AbortSignal): Promise<T> {
  if (signal.aborted) return Promise.reject(new Superseded());
  return new Promise((resolve, reject) => {
    signal.addEventListener("abort", () => reject(new Superseded()), { once: true });
    answer.then(resolve, reject);
  });
}

async function reloadTimeList(ticket: number, app: AppData, filter: MediaFilter): Promise<void> {
  const scope = periodScope(app, filter);
  if (!scope) {
    mediaListTickets.offer(ticket, () => {
      useGridLists.setState({ time: null });
      useAppStore.getState().setItems([]);
    });
    return;
  }
  const signal = mediaListTickets.signalOf(ticket);
  const ahead = timeListAhead?.key === aheadKey(app, scope) ? timeListAhead : null;
  if (ahead) timeListAhead = null;
  const counts = ahead ? unlessSuperseded(ahead.counts, signal) : monthsOf(scope, signal);
  const early = ahead ? ahead.early : earlyTimePage(app, scope);
  showList(ticket, "time", await pagedList("time", app, scope, await counts, false, early));
}

// How many matches of a search are looked for before every match is counted: a page
// of the grid.
const kSearchFirstItems = 100;

// A search's matches as the library grid's list until the next reload: a scope of its
// own, counted and paged as any list, over the whole library whatever the filter.
// Counting every match may take a test of every item's texts (a pattern with a
// wildcard), so the months that come first in the grid are also counted on their own:
// when they answer first, the grid shows their first page at once, marked as still
// counting, and the whole count then lays the same list out again, keeping its pages.
// Rejects with Superseded when a newer load took over first.
export async function showSearch(ticket: number, search: MediaSearch): Promise<void> {
  const app = useAppStore.getState();
  const scope: MediaScope = { filter: {}, search };
  const signal = mediaListTickets.signalOf(ticket);
  const whole = monthsOf(scope, signal);
  const first = core
    .getMediaFirstMonths({ scope, oldestFirst: oldestFirstOf(app), atLeast: kSearchFirstItems }, signal)
    // The whole count answers in any case.
    .catch(() => null);
  const early = await Promise.race([whole.then(() => null), first]);
  if (early?.complete) {
    // Every month was counted: that is the whole count.
    whole.catch(() => undefined);
    await showPaged(ticket, "library", app, scope, early.months, { folders: null });
    return;
  }
  if (early && early.months.length > 0) {
    const { library, folders } = useGridLists.getState();
    const { items } = useAppStore.getState();
    showList(ticket, "library", await pagedList("library", app, scope, early.months, true), { folders: null });
    // A failed search leaves the list as it was.
    whole.catch((error) => {
      if (error instanceof Superseded) return;
      mediaListTickets.offer(ticket, () => {
        useGridLists.setState({ library, folders });
        useAppStore.getState().setItems(items);
      });
    });
  }
  await showPaged(ticket, "library", app, scope, await whole, { folders: null });
}

// How many folder groups, first in the view's order, are counted before the rest: more
// than a tall window shows at once.
export const kFirstFolderTiles = 32;

// The folders view's first tiles: every label, and the groups that come first in the
// view's order (by label, in the language's order) counted whole from their own ranges
// of paths, long before the whole library is counted. Complete when those are all.
async function firstFolderTiles(query: MediaFoldersQuery): Promise<FolderTiles> {
  const labels = sortedLabels(await folderLabels(query.filter));
  const first = labels.slice(0, kFirstFolderTiles);
  const page = first.length > 0 ? await core.getMediaFolderPage({ ...query, labels: first }) : [];
  const groups = new Map(page.map((g) => [g.label, g]));
  return { labels, groups, complete: first.length === labels.length && groups.size === labels.length };
}

// The folder labels are asked for once while the page's first library grid loads: a
// cold walk of the path index takes a good part of the folders view's first visit, and
// the core keeps the answer until the library changes (or hands the walk under way to
// the view's own request). The page keeps that answer too, so the view's first visit
// waits for no request of its own while the library is as it was.
let folderLabelsAhead = false;
let labelsAhead: { key: string; answer: Promise<string[]> } | null = null;

const labelsKey = (filter: MediaFilter) => JSON.stringify([filter, shell().libraryVersion]);

function folderLabels(filter: MediaFilter): Promise<string[]> {
  const ahead = labelsAhead;
  if (ahead?.key !== labelsKey(filter)) return core.getMediaFolderLabels(filter);
  return ahead.answer.catch(() => core.getMediaFolderLabels(filter));
}

async function reloadLibraryList(ticket: number, app: AppData, filter: MediaFilter): Promise<void> {
  const scope = libraryScope(app, filter);
  const showsFolders = app.libraryViewMode === "folders" && !scope.folder;
  const query: MediaFoldersQuery = { sortBy: app.sortBy, ascending: app.sortAsc, filter };
  if (!folderLabelsAhead && !scope.folder) {
    folderLabelsAhead = true;
    if (!showsFolders) {
      const answer = core.getMediaFolderLabels(filter);
      answer.catch(() => undefined);
      labelsAhead = { key: labelsKey(filter), answer };
    }
  }
  // The list's first page is read beside the folder tiles, not after them, and the tiles
  // are shown as soon as they are counted: the folders view draws no item of the list.
  const [count, paged, folders] = await Promise.all([
    libraryCount(),
    monthsOf(scope, mediaListTickets.signalOf(ticket)).then((counts) => pagedList("library", app, scope, counts)),
    showsFolders ? firstFolderTiles(query).then((tiles) => showFolders(ticket, tiles)) : null,
  ]);
  patchShell({ mediaTotal: count });
  showList(ticket, "library", paged, { folders });
  if (folders && !folders.complete) {
    // The rest are counted in one pass over the library, then shown with the first.
    showFolders(ticket, completeFolderTiles(await core.getMediaFolders(query)));
  }
}

function showFolders(ticket: number, folders: FolderTiles): FolderTiles {
  mediaListTickets.offer(ticket, () => useGridLists.setState({ folders }));
  return folders;
}

// What the newest reload was asked for (reloadDepsKey).
let reloadedFor: string | null = null;

// Reloads the media list of the current screen. Rejects when a command fails; the
// list then keeps its old value. A reload that a newer one took over ends quietly.
export async function reloadMediaList(): Promise<void> {
  reloadedFor = reloadDepsKey();
  try {
    await reloadCurrentList();
  } catch (error) {
    if (!(error instanceof Superseded)) throw error;
  }
}

// Reloads the list unless the newest reload was asked for the same inputs: a change
// that starts its own reload before the page is drawn anew (the time screen's period)
// is not asked for twice when the reload effect follows it.
export function reloadMediaListOnChange(): Promise<void> {
  return reloadDepsKey() === reloadedFor ? Promise.resolve() : reloadMediaList();
}

async function reloadCurrentList(): Promise<void> {
  const app = useAppStore.getState();
  const filter = currentEffectiveFilter();
  if (app.tab === "home") {
    // The home screen shows the library's size and no list; the library is the screen
    // most often opened from it.
    patchShell({ mediaTotal: await libraryCount() });
    void prefetchLibraryList();
    patchShell({ mapRefreshNonce: shell().mapRefreshNonce + 1 });
    return;
  }
  if (kListlessTabs.has(app.tab)) return;
  const ticket = mediaListTickets.issue();
  if (app.tab === "map") {
    showItems(ticket, []);
    return;
  }
  if (app.tab === "time") {
    await reloadTimeList(ticket, app, filter);
    return;
  }
  if (app.tab === "library") {
    await reloadLibraryList(ticket, app, filter);
  } else {
    const count = await libraryCount();
    patchShell({ mediaTotal: count });
    const items = await core.getMediaFiltered({
      offset: 0,
      limit: mediaListLimit(count),
      sortBy: app.sortBy,
      ascending: app.sortAsc,
      filter,
    });
    showItems(ticket, items);
    void prefetchLibraryList();
  }
  patchShell({ mapRefreshNonce: shell().mapRefreshNonce + 1 });
}
