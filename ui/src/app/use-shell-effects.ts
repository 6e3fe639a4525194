// Loads that follow state changes: each effect runs after the render in which its
// inputs changed, and once on the first render, so the first media list loads at start.

import { useEffect, useRef } from "react";
import { inboxItems, kInboxSample } from "@/features/home/home-figures";
import { core } from "@/platform";
import { useAppStore } from "@/store/app-store";
import { reloadMediaListOnChange, useEffectiveFilter, useMtimeFallback } from "./media-list";
import { analyzeDuplicates, outlineDuplicates } from "./duplicate-actions";
import { calendarBoundsFor } from "./time-ahead";
import { loadPeople } from "./people-actions";
import { patchShell, shell, useShellStore } from "./shell-store";

const ignore = () => undefined;

// Runs load() inside an effect and returns the effect's clean-up, after which what
// load() would apply is dropped.
function cancellable(load: (alive: () => boolean) => void): () => void {
  let alive = true;
  load(() => alive);
  return () => {
    alive = false;
  };
}

// The viewer names people, so their list is fresh each time it opens. (The reads that
// follow the tab alone are asked for in the tab's change: tab-reads.ts.)
function usePeopleForViewer(): void {
  const lightboxOpen = useShellStore((s) => s.lightbox !== null);
  const wasOpen = useRef(lightboxOpen);
  useEffect(() => {
    if (lightboxOpen && !wasOpen.current) void loadPeople();
    wasOpen.current = lightboxOpen;
  }, [lightboxOpen]);
}

// The home screen's inbox, chosen from the library's newest items whenever the home
// screen shows or the library changes while it does; a failed read keeps the tiles.
function useHomeInbox(): void {
  const tab = useAppStore((s) => s.tab);
  const version = useShellStore((s) => s.libraryVersion);
  const filter = useEffectiveFilter();
  const sortBy = useAppStore((s) => s.sortBy);
  const sortAsc = useAppStore((s) => s.sortAsc);
  useEffect(
    () =>
      cancellable((alive) => {
        if (tab !== "home") return;
        void core
          .getMediaFiltered({ offset: 0, limit: kInboxSample, sortBy, ascending: sortAsc, filter })
          .then((items) => alive() && patchShell({ homeInbox: inboxItems(items) }))
          .catch(ignore);
      }),
    [tab, version, filter, sortBy, sortAsc],
  );
}

function useCalendarBounds(): void {
  const tab = useAppStore((s) => s.tab);
  const filter = useEffectiveFilter();
  const useMtime = useMtimeFallback();
  const showsCalendar = tab === "memories" || tab === "time";
  useEffect(
    () =>
      cancellable((alive) => {
        if (!showsCalendar) return;
        void calendarBoundsFor({ filter, useMtimeFallback: useMtime })
          .then((calendarBounds) => {
            if (!alive()) return;
            patchShell({ calendarBounds, boundsVersion: shell().boundsVersion + 1 });
            const app = useAppStore.getState();
            if (app.tab !== "time") return;
            if (calendarBounds?.max) {
              if (!app.calendarSelectedDate) app.setCalendarSelectedDate(calendarBounds.max);
            } else {
              app.setCalendarSelectedDate(null);
              app.setItems([]);
            }
          })
          .catch(ignore);
      }),
    [showsCalendar, filter, useMtime],
  );
}

function useSelectedItemTags(): void {
  const selectedId = useAppStore((s) => s.selected?.id ?? null);
  useEffect(
    () =>
      cancellable((alive) => {
        if (selectedId === null) {
          patchShell({ userTags: [] });
          return;
        }
        void core
          .listUserTags(selectedId)
          .catch(() => [])
          .then((userTags) => alive() && patchShell({ userTags }));
      }),
    [selectedId],
  );
}

// The home screen's duplicate figures (possible duplicates, the health score) are those
// of the groups the clean-up would have the user review, so the groups' outline loads
// by itself there whenever the library holds media, even when it holds no identical
// files (the statistics count only those); never beside a job. It is asked for once per
// visit of the home screen and per change of the statistics: an empty or failed answer
// is not asked for again until one of them happens.
function useDuplicateAutoLoad(): void {
  const tab = useAppStore((s) => s.tab);
  const homeStats = useShellStore((s) => s.homeStats);
  const groupsLoaded = useAppStore((s) => s.duplicateOutline.length > 0);
  const loading = useShellStore((s) => s.loading || s.outlineLoading);
  const jobRunning = useAppStore((s) => s.scan !== null || s.enrichment !== null);
  const triedFor = useRef<object | null>(null);
  useEffect(() => {
    if (tab !== "home") {
      triedFor.current = null;
      return;
    }
    const media = homeStats?.mediaCount ?? 0;
    if (media <= 0 || groupsLoaded || loading || jobRunning) return;
    if (triedFor.current === homeStats) return;
    triedFor.current = homeStats;
    void outlineDuplicates();
  }, [tab, homeStats, groupsLoaded, loading, jobRunning]);
}

// Duplicate groups found before the library changed (a scan added files, files were
// archived or came back) are found again once the clean-up or home screen shows, so
// their cards and figures never keep the counts of a library that is gone; never beside
// a job. The clean-up shows the whole groups, the home screen figures of their outline.
function useDuplicatesFollowLibrary(): void {
  const tab = useAppStore((s) => s.tab);
  const version = useShellStore((s) => s.libraryVersion);
  const foundIn = useShellStore((s) => (tab === "cleanup" ? s.dupesVersion : s.outlineVersion));
  const loading = useShellStore((s) => s.loading || s.outlineLoading);
  const jobRunning = useAppStore((s) => s.scan !== null || s.enrichment !== null);
  useEffect(() => {
    if (tab !== "cleanup" && tab !== "home") return;
    if (foundIn === null || foundIn === version || loading || jobRunning) return;
    void (tab === "cleanup" ? analyzeDuplicates() : outlineDuplicates());
  }, [tab, version, foundIn, loading, jobRunning]);
}

// The clean-up screen shows the whole groups, which no other screen reads (the home
// screen and the stacks read their outline): they are read when it shows without them,
// once per visit, never beside a job.
function useCleanupGroupsLoad(): void {
  const tab = useAppStore((s) => s.tab);
  const found = useShellStore((s) => s.dupesVersion !== null);
  const loading = useShellStore((s) => s.loading);
  const jobRunning = useAppStore((s) => s.scan !== null || s.enrichment !== null);
  const tried = useRef(false);
  useEffect(() => {
    if (tab !== "cleanup") {
      tried.current = false;
      return;
    }
    if (found || loading || jobRunning || tried.current) return;
    tried.current = true;
    void analyzeDuplicates();
  }, [tab, found, loading, jobRunning]);
}

function useDirectReload(): void {
  const sortBy = useAppStore((s) => s.sortBy);
  const sortAsc = useAppStore((s) => s.sortAsc);
  const tab = useAppStore((s) => s.tab);
  const date = useAppStore((s) => s.calendarSelectedDate);
  const scope = useAppStore((s) => s.timeBrowseScope);
  const monthKey = useAppStore((s) => s.timeMonthKey);
  const year = useAppStore((s) => s.timeBrowseYear);
  const utilityView = useAppStore((s) => s.libraryUtilityView);
  // The folders view lists folder groups, an open folder its own items.
  const viewMode = useAppStore((s) => s.libraryViewMode);
  const openFolder = useAppStore((s) => s.libraryOpenFolder);
  const libraryFilter = useAppStore((s) => s.libraryFilter);
  const filtersActive = useShellStore((s) => s.libraryFiltersActive);
  const filter = useEffectiveFilter();
  const useMtime = useMtimeFallback();
  useEffect(() => {
    void reloadMediaListOnChange().catch(ignore);
  }, [sortBy, sortAsc, tab, date, scope, monthKey, year, filter, useMtime, utilityView, viewMode, openFolder, filtersActive, libraryFilter]);
}

export function useShellEffects(): void {
  usePeopleForViewer();
  useCalendarBounds();
  useHomeInbox();
  useSelectedItemTags();
  useDuplicateAutoLoad();
  useDuplicatesFollowLibrary();
  useCleanupGroupsLoad();
  useDirectReload();
}
