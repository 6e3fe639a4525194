import { useCallback, useMemo, useRef } from "react";
import { MonthGrid } from "@/components/media-grid/month-grid";
import { StatCard } from "@/components/stat-card";
import type { DashboardStats } from "@/lib/dashboard-stats";
import { keyExists, useT } from "@/lib/i18n/i18n";
import { isFilterActive, type UtilityView } from "@/lib/media-filter";
import type { MediaSource } from "@/lib/media-source";
import { smartLabelName } from "@/lib/scene-labels";
import { useAppStore, type LibraryViewMode } from "@/store/app-store";
import type { FolderTiles } from "@/lib/folder-tiles";
import type { DuplicateOutline, EnrichmentMode, MediaFilter, MediaItem, PersonSummary } from "@/types/records";
import {
  addTag,
  changeCaptureKind,
  labelScenes,
  removeTag,
  setSelectionKind,
  tagSelection,
  type LibraryShell,
} from "../library-actions";
import { activeQuickChip, filterSummaryText, quickChipFilter, type QuickChip } from "../library-filters";
import { useLibraryPanels } from "../hooks/use-library-panels";
import { useNearby } from "../hooks/use-nearby";
import { useStacksLoad } from "../hooks/use-stacks-load";
import { DetailsPanel } from "./details-panel";
import { LibraryHeader } from "./library-header";
import { LibrarySort, LibraryToolbar, MoreFiltersChip } from "./library-toolbar";
import { EmptyLibrary, FoldersFooter, FoldersView, NothingMatches, StacksView, type GridHandlers } from "./library-views";
import { SelectionBar } from "./selection-bar";
import { SmartFiltersPanel } from "./smart-filters-panel";
import { formatNumber } from "@/lib/i18n/locale-format";

export interface LibraryActions extends LibraryShell {
  search(): void;
  addFolder(): void;
  scanLibrary(): void;
  enrich(mode: EnrichmentMode): void;
  // Applies a filter (marked active or not) and shows the list it gives.
  applyFilter(filter: MediaFilter, active: boolean): void;
  setUtilityView(view: UtilityView): void;
  // Clears the search, the filters and the utility view.
  showAllMedia(): void;
  setSort(sortBy: string, ascending: boolean): void;
  setViewMode(mode: LibraryViewMode): void;
  // The whole duplicate groups, for the clean-up screen.
  loadDuplicates(): void;
  // The groups' outline, which the stacks show.
  loadStacks(): void;
  // The whole items of a stack's members, in the stack's order.
  loadStackItems(ids: number[]): Promise<MediaItem[]>;
  openCleanup(): void;
  exportSelection(): void;
  // Opens a folder group of the folders view; null goes back to the groups.
  openFolder(label: string | null): void;
  openLightbox(items: MediaItem[], item: MediaItem): void;
  // The viewer over the grid's list, at a position of it.
  openBrowsed(source: MediaSource, position: number): void;
  toggleProtection(id: number, value: boolean): void;
  setTagDraft(text: string): void;
}

// The list the grid browses: its items, how many there are, videos among them, and the
// folder group it is of, if any.
export interface LibraryList {
  source: MediaSource;
  total: number;
  videos: number;
  folder: string | null;
  // The search whose matches are listed: the whole library's, whatever the filter.
  search?: string | null;
  // Only its first months are counted yet: more may follow.
  counting?: boolean;
}

export interface LibraryScreenProps {
  stats: DashboardStats;
  mediaTotal: number;
  // Null until the first load answered.
  list: LibraryList | null;
  // The folders view's groups while no folder is open.
  folders: FolderTiles | null;
  // Whether a search can look at what photos show (the image-text model is ready).
  imageSearchReady: boolean;
  filtersActive: boolean;
  people: PersonSummary[];
  smartLabelSlugs: string[];
  userTags: [number, string][];
  tagDraft: string;
  roots: string[];
  // The duplicate groups' outline.
  stacks: DuplicateOutline[];
  stacksLoading: boolean;
  // The duplicate analysis has answered at least once: an empty list is then no groups,
  // not groups still on their way.
  stacksAnalyzed: boolean;
  scanOrEnrichBusy: boolean;
  separateUtilityCaptures: boolean;
  advancedTools: boolean;
  actions: LibraryActions;
}

// The library: the whole indexed collection as a month grid, by folder or in stacks,
// with filters, search, selection and the selected item's details.
export function LibraryScreen(props: LibraryScreenProps) {
  const t = useT();
  const { actions } = props;
  const selected = useAppStore((s) => s.selected);
  const setSelected = useAppStore((s) => s.setSelected);
  const filter = useAppStore((s) => s.libraryFilter);
  const utilityView = useAppStore((s) => s.libraryUtilityView);
  const viewMode = useAppStore((s) => s.libraryViewMode);
  const selectedIds = useAppStore((s) => s.librarySelectedIds);
  const toggleSelectedId = useAppStore((s) => s.toggleLibrarySelectedId);
  const clearSelectedIds = useAppStore((s) => s.clearLibrarySelectedIds);
  const openFolder = useAppStore((s) => s.libraryOpenFolder);
  // A list of another folder (or of none) is the one before a change of view: it is not
  // shown under the new view's title while the view's own list loads.
  const list = props.list && props.list.folder === (viewMode === "folders" ? openFolder : null) ? props.list : null;
  const searching = useAppStore((s) => s.searchQuery.trim() !== "");

  const panels = useLibraryPanels(filter, selectedIds.length, actions.applyFilter, actions.exportSelection);
  const { editorOpen: panelOpen, selectionMode } = panels;
  const tagFieldRef = useRef<HTMLInputElement>(null);

  const firstSlug = props.smartLabelSlugs[0] ?? null;
  const labelName = useCallback((slug: string) => smartLabelName(slug, { exists: keyExists, t }), [t]);
  const chip = activeQuickChip(filter, props.filtersActive, firstSlug);
  // A search looks through the whole library, so its line says that, not the filter's.
  const searched = list?.search ?? null;
  const summaryBarShown = searched === null && !panelOpen && props.filtersActive && isFilterActive(filter);
  const summary = searched !== null ? t("library.searchSummary", { query: searched }) : filterSummaryText(
    {
      filter,
      filtersActive: props.filtersActive,
      utilityView,
      separateUtilityCaptures: props.separateUtilityCaptures,
      people: props.people,
      labelName,
    },
    t,
  );

  const markStacksAsked = useStacksLoad(viewMode, props.stacks.length > 0, props.stacksLoading, actions.loadStacks);

  const resetFilters = () => actions.applyFilter({}, false);

  const onQuickChip = (id: QuickChip) => {
    if (id === "duplicates") {
      actions.applyFilter(filter, false);
      actions.loadDuplicates();
      actions.openCleanup();
      return;
    }
    if (chip === id) resetFilters();
    else actions.applyFilter(quickChipFilter(id, firstSlug), true);
  };

  const onViewMode = (mode: LibraryViewMode) => {
    if (mode === "stacks") {
      markStacksAsked();
      actions.loadStacks();
    }
    actions.setViewMode(mode);
  };

  // The grids' handlers and the opening of an item keep their identity while what they
  // depend on does: the rows already drawn are then not drawn again whenever the screen
  // redraws for something else (a figure, an answer that changed nothing they show).
  const currentId = selected?.id ?? null;
  const grid: GridHandlers = useMemo(
    () => ({
      currentId,
      onCurrentChange: setSelected,
      selectionMode,
      selectedIds,
      onToggleSelected: toggleSelectedId,
      onProtectedToggle: actions.toggleProtection,
    }),
    [currentId, setSelected, selectionMode, selectedIds, toggleSelectedId, actions.toggleProtection],
  );
  const source = list?.source ?? null;
  const { openBrowsed } = actions;
  const openInList = useCallback((_item: MediaItem, position: number) => source && openBrowsed(source, position), [source, openBrowsed]);
  const nearby = useNearby(source, selected);
  const total = list?.total ?? 0;
  const videos = list?.videos ?? 0;
  const photos = total - videos;
  // A search's first months shown before every match is counted: no figure yet.
  const counting = list?.counting ?? false;
  const figure = (value: number) => (counting ? "…" : formatNumber(value));

  let content;
  if (viewMode === "stacks") {
    content = (
      <StacksView
        groups={props.stacks}
        settled={props.stacksAnalyzed && !props.stacksLoading}
        grid={grid}
        loadItems={actions.loadStackItems}
        onOpenInGroup={actions.openLightbox}
      />
    );
  } else if (viewMode === "folders" && openFolder !== null) {
    content = <FoldersView folders={props.folders} source={source} openFolder={openFolder} onOpenFolder={actions.openFolder} onOpenItem={openInList} grid={grid} />;
  } else if (viewMode === "folders" && props.folders && props.folders.labels.length > 0) {
    // The tiles draw no item of the list: they show without waiting for it.
    content = <FoldersView folders={props.folders} source={source} openFolder={null} onOpenFolder={actions.openFolder} onOpenItem={openInList} grid={grid} />;
  } else if (!list) {
    content = null;
  } else if (total === 0 && props.mediaTotal > 0) {
    content = <NothingMatches onShowAll={actions.showAllMedia} textOnlySearch={searching && !props.imageSearchReady} />;
  } else if (total === 0) {
    content = <EmptyLibrary busy={props.scanOrEnrichBusy} onAddFolder={actions.addFolder} onScanLibrary={actions.scanLibrary} />;
  } else if (viewMode === "folders") {
    content = <FoldersView folders={props.folders} source={source} openFolder={null} onOpenFolder={actions.openFolder} onOpenItem={openInList} grid={grid} />;
  } else {
    content = <MonthGrid {...grid} source={list.source} onOpen={openInList} />;
  }
  const countShown = viewMode === "grid" && total > 0;

  return (
    <div className="flex min-h-0 flex-1 gap-6 p-6 pe-4">
      <section className="flex min-w-0 flex-1 flex-col gap-3 overflow-y-auto pe-2" aria-label={t("libraryScreen.title")} data-testid="library-scroll">
        <LibraryHeader
          selectionMode={selectionMode}
          scanOrEnrichBusy={props.scanOrEnrichBusy}
          onSearch={actions.search}
          onAddFolder={actions.addFolder}
          onScanLibrary={actions.scanLibrary}
          onToggleSelection={panels.toggleSelection}
        />
        <div className="grid grid-cols-2 gap-2 lg:grid-cols-4">
          <StatCard compact label={t("libraryScreen.statPhotos")} value={figure(photos)} detail={t("libraryScreen.inCurrentView")} />
          <StatCard compact label={t("libraryScreen.statVideos")} value={figure(videos)} detail={t("libraryScreen.inCurrentView")} />
          <StatCard compact label={t("libraryScreen.statPeople")} value={formatNumber(props.stats.peopleCount)} detail={t("libraryScreen.indexedFaces")} />
          <StatCard compact label={t("libraryScreen.statMoments")} value={formatNumber(props.stats.momentsCount)} detail={t("libraryScreen.sceneLabels")} />
        </div>
        <LibraryToolbar
          separateUtilityCaptures={props.separateUtilityCaptures}
          activeChip={chip}
          onUtilityView={actions.setUtilityView}
          onViewMode={onViewMode}
          onQuickChip={onQuickChip}
        />
        <div className="flex flex-wrap items-end gap-3">
          {countShown ? (
            <div className="flex min-w-0 flex-col">
              <span className="text-sm font-semibold">{counting ? t("libraryScreen.itemsCounting") : t("libraryScreen.itemsCount", { count: formatNumber(total) })}</span>
              {summaryBarShown ? null : <span className="truncate text-xs text-sorvi-muted">{summary}</span>}
            </div>
          ) : null}
          <div className="ms-auto flex items-center gap-3">
            <MoreFiltersChip open={panelOpen} onToggle={panels.toggleEditor} />
            <LibrarySort onSort={actions.setSort} />
          </div>
        </div>
        {panelOpen ? (
          <SmartFiltersPanel
            pending={panels.pending}
            onPendingChange={panels.setPending}
            people={props.people}
            smartLabelSlugs={props.smartLabelSlugs}
            labelName={labelName}
            onApply={panels.applyPending}
            onClear={panels.clearPending}
          />
        ) : summaryBarShown ? (
          <div className="sorvi-glass flex flex-wrap items-center gap-3 rounded-2xl px-4 py-2 text-sm" role="status">
            <button type="button" onClick={panels.openEditor} className="font-medium">
              {summary}
            </button>
            <button type="button" onClick={panels.openEditor} className="font-semibold text-sorvi-accent-strong">
              {t("libraryScreen.editFilters")}
            </button>
            <button type="button" onClick={resetFilters} className="font-semibold text-sorvi-accent-strong">
              {t("libraryScreen.resetFilters")}
            </button>
          </div>
        ) : null}
        {selectedIds.length > 0 ? (
          <SelectionBar
            count={selectedIds.length}
            onExport={actions.exportSelection}
            onTag={(value) => tagSelection(actions, selectedIds, value)}
            onSetKind={async (kind) => {
              if (await setSelectionKind(actions, selectedIds, kind, selected?.id ?? null)) clearSelectedIds();
            }}
            onClear={clearSelectedIds}
          />
        ) : null}
        {content}
        <FoldersFooter roots={props.roots} />
      </section>
      <div className="hidden w-80 shrink-0 overflow-y-auto lg:block">
        <DetailsPanel
          selected={selected}
          advancedTools={props.advancedTools}
          userTags={props.userTags}
          tagDraft={props.tagDraft}
          setTagDraft={actions.setTagDraft}
          addTagInputRef={tagFieldRef}
          onFocusTagField={() => tagFieldRef.current?.focus()}
          onIdentifyPlaces={() => actions.enrich("places")}
          onAddTag={() => {
            if (!selected) return;
            void addTag(actions, selected.id, props.tagDraft).then((added) => {
              if (added) actions.setTagDraft("");
            });
          }}
          onRemoveTag={(rowId) => void removeTag(actions, rowId)}
          onOpenLightbox={() => {
            const position = selected && source ? source.positionOf(selected.id) : -1;
            if (source && position >= 0) actions.openBrowsed(source, position);
          }}
          onFindSimilar={(id) => labelScenes(actions, id)}
          nearbyItems={nearby}
          onSelectNearby={setSelected}
          onViewAllNearby={() => nearby[0] && setSelected(nearby[0])}
          onCaptureKindChange={selected ? (kind) => changeCaptureKind(actions, selected.id, kind) : undefined}
          onProtectedToggle={actions.toggleProtection}
        />
      </div>
    </div>
  );
}
