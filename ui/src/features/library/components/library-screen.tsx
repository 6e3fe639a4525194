import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { MonthGrid } from "@/components/media-grid/month-grid";
import { StatCard } from "@/components/stat-card";
import type { DashboardStats } from "@/lib/dashboard-stats";
import { keyExists, useT } from "@/lib/i18n/i18n";
import { isFilterActive, type UtilityView } from "@/lib/media-filter";
import { smartLabelName } from "@/lib/scene-labels";
import { useAppStore, type LibraryViewMode } from "@/store/app-store";
import type { DuplicateGroup, EnrichmentMode, MediaFilter, MediaItem, PersonSummary } from "@/types/records";
import {
  addTag,
  changeCaptureKind,
  labelScenes,
  removeTag,
  setSelectionKind,
  tagSelection,
  type LibraryShell,
} from "../library-actions";
import { activeQuickChip, filterSummaryText, gridCount, quickChipFilter, type QuickChip } from "../library-filters";
import { nearbyItems } from "../nearby";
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
  loadDuplicates(): void;
  openCleanup(): void;
  exportSelection(): void;
  openLightbox(items: MediaItem[], item: MediaItem): void;
  toggleProtection(id: number, value: boolean): void;
  setTagDraft(text: string): void;
}

export interface LibraryScreenProps {
  stats: DashboardStats;
  mediaTotal: number;
  // How many items the shell asks for when it loads the list.
  listPageSize: number;
  // Whether a search can look at what photos show (the image-text model is ready).
  imageSearchReady: boolean;
  filtersActive: boolean;
  people: PersonSummary[];
  smartLabelSlugs: string[];
  userTags: [number, string][];
  tagDraft: string;
  roots: string[];
  duplicates: DuplicateGroup[];
  duplicatesLoading: boolean;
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
  const items = useAppStore((s) => s.items);
  const selected = useAppStore((s) => s.selected);
  const setSelected = useAppStore((s) => s.setSelected);
  const filter = useAppStore((s) => s.libraryFilter);
  const utilityView = useAppStore((s) => s.libraryUtilityView);
  const viewMode = useAppStore((s) => s.libraryViewMode);
  const selectedIds = useAppStore((s) => s.librarySelectedIds);
  const toggleSelectedId = useAppStore((s) => s.toggleLibrarySelectedId);
  const clearSelectedIds = useAppStore((s) => s.clearLibrarySelectedIds);
  const oldestFirst = useAppStore((s) => s.sortBy === "captured_at" && s.sortAsc);
  const searching = useAppStore((s) => s.searchQuery.trim() !== "");

  const [panelOpen, setPanelOpen] = useState(false);
  const [pending, setPending] = useState<MediaFilter>({});
  const [selectionMode, setSelectionMode] = useState(false);
  const [openFolder, setOpenFolder] = useState<string | null>(null);
  const tagFieldRef = useRef<HTMLInputElement>(null);

  const firstSlug = props.smartLabelSlugs[0] ?? null;
  const labelName = useCallback((slug: string) => smartLabelName(slug, { exists: keyExists, t }), [t]);
  const chip = activeQuickChip(filter, props.filtersActive, firstSlug);
  const summaryBarShown = !panelOpen && props.filtersActive && isFilterActive(filter);
  const summary = filterSummaryText(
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

  // Stacks need the duplicate groups: asked for once each time the view is shown
  // without them, never again after an empty or failed answer.
  const stacksAsked = useRef(false);
  const { duplicates, duplicatesLoading, actions: { loadDuplicates } } = props;
  useEffect(() => {
    if (viewMode !== "stacks") {
      stacksAsked.current = false;
      return;
    }
    if (stacksAsked.current || duplicates.length > 0 || duplicatesLoading) return;
    stacksAsked.current = true;
    loadDuplicates();
  }, [viewMode, duplicates.length, duplicatesLoading, loadDuplicates]);

  const openEditor = () => {
    setPending({ ...filter });
    setPanelOpen(true);
  };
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
    if (mode === "folders") setOpenFolder(null);
    if (mode === "stacks") {
      stacksAsked.current = true;
      actions.loadDuplicates();
    }
    actions.setViewMode(mode);
  };

  const onToggleSelection = () => {
    if (!selectionMode) {
      setSelectionMode(true);
      return;
    }
    if (selectedIds.length > 0) actions.exportSelection();
    setSelectionMode(false);
  };

  const grid: GridHandlers = {
    currentId: selected?.id ?? null,
    onCurrentChange: setSelected,
    selectionMode,
    selectedIds,
    onToggleSelected: toggleSelectedId,
    onProtectedToggle: actions.toggleProtection,
    oldestFirst,
  };
  const openInList = (item: MediaItem) => actions.openLightbox(items, item);
  const nearby = useMemo(() => nearbyItems(items, selected), [items, selected]);
  const photos = items.filter((i) => i.mediaType !== "video").length;
  const videos = items.length - photos;

  let content;
  if (viewMode === "stacks") {
    content = (
      <StacksView groups={props.duplicates} grid={grid} onOpenInGroup={(group, item) => actions.openLightbox(group.items, item)} />
    );
  } else if (items.length === 0 && props.mediaTotal > 0) {
    content = <NothingMatches onShowAll={actions.showAllMedia} textOnlySearch={searching && !props.imageSearchReady} />;
  } else if (items.length === 0) {
    content = <EmptyLibrary busy={props.scanOrEnrichBusy} onAddFolder={actions.addFolder} onScanLibrary={actions.scanLibrary} />;
  } else if (viewMode === "folders") {
    content = <FoldersView items={items} roots={props.roots} openFolder={openFolder} onOpenFolder={setOpenFolder} onOpenItem={openInList} grid={grid} />;
  } else {
    content = <MonthGrid {...grid} items={items} onOpen={openInList} />;
  }
  const total = gridCount(items.length, props.listPageSize, props.mediaTotal);
  const countShown = viewMode === "grid" && items.length > 0;

  return (
    <div className="flex min-h-0 flex-1 gap-6 p-6 pe-4">
      <section className="flex min-w-0 flex-1 flex-col gap-3 overflow-y-auto pe-2" aria-label={t("libraryScreen.title")} data-testid="library-scroll">
        <LibraryHeader
          selectionMode={selectionMode}
          scanOrEnrichBusy={props.scanOrEnrichBusy}
          onSearch={actions.search}
          onAddFolder={actions.addFolder}
          onScanLibrary={actions.scanLibrary}
          onToggleSelection={onToggleSelection}
        />
        <div className="grid grid-cols-2 gap-2 lg:grid-cols-4">
          <StatCard compact label={t("libraryScreen.statPhotos")} value={formatNumber(photos)} detail={t("libraryScreen.inCurrentView")} />
          <StatCard compact label={t("libraryScreen.statVideos")} value={formatNumber(videos)} detail={t("libraryScreen.inCurrentView")} />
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
              <span className="text-sm font-semibold">{t("libraryScreen.itemsCount", { count: formatNumber(total) })}</span>
              {summaryBarShown ? null : <span className="truncate text-xs text-sorvi-muted">{summary}</span>}
            </div>
          ) : null}
          <div className="ms-auto flex items-center gap-3">
            <MoreFiltersChip open={panelOpen} onToggle={() => (panelOpen ? setPanelOpen(false) : openEditor())} />
            <LibrarySort onSort={actions.setSort} />
          </div>
        </div>
        {panelOpen ? (
          <SmartFiltersPanel
            pending={pending}
            onPendingChange={setPending}
            people={props.people}
            smartLabelSlugs={props.smartLabelSlugs}
            labelName={labelName}
            onApply={() => {
              actions.applyFilter(pending, isFilterActive(pending));
              setPanelOpen(false);
            }}
            onClear={() => setPending({})}
          />
        ) : summaryBarShown ? (
          <div className="sorvi-glass flex flex-wrap items-center gap-3 rounded-2xl px-4 py-2 text-sm" role="status">
            <button type="button" onClick={openEditor} className="font-medium">
              {summary}
            </button>
            <button type="button" onClick={openEditor} className="font-semibold text-sorvi-accent-strong">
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
              if (await setSelectionKind(actions, selectedIds, kind)) clearSelectedIds();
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
          onOpenLightbox={() => selected && actions.openLightbox(items, selected)}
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
