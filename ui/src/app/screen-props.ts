// The props the shell hands its screens: state from both stores and the shell's
// actions, gathered here so the screens stay views.

import type { HomeScreenProps } from "@/features/home/components/home-screen";
import type { LibraryActions, LibraryScreenProps } from "@/features/library/components/library-screen";
import { useAppStore, type TabId } from "@/store/app-store";
import { reloadMediaList, useGridLists } from "./media-list";
import { loadDuplicateGroups, loadGroupItems, outlineDuplicates, startCleanup } from "./duplicate-actions";
import { exportSelection } from "./export-actions";
import { reloadUserTags, setTagDraft, toggleProtection, updateItem } from "./item-actions";
import { applyLibraryFilter, openLibraryFolder, openTopScene, search, setLibraryUtilityView, setLibraryViewMode, setSort, showAllMedia } from "./library-view-actions";
import { openMemories } from "./memories-actions";
import { addFolder, enrich, scanLibrary } from "./scan-actions";
import { openBrowsedLightbox, openLightbox } from "./viewer-actions";
import { useShellStore } from "./shell-store";
import { useDashboardStats } from "./use-dashboard-stats";

function useBusy(): boolean {
  return useAppStore((s) => s.scan !== null || s.enrichment !== null);
}

const setTab = (tab: TabId) => useAppStore.getState().setTab(tab);

export function useHomeProps(): HomeScreenProps {
  const settings = useAppStore((s) => s.settings);
  return {
    stats: useDashboardStats(),
    homeStats: useShellStore((s) => s.homeStats),
    inbox: useShellStore((s) => s.homeInbox),
    libraryRoots: useAppStore((s) => s.roots),
    scanOrEnrichBusy: useBusy(),
    localPhotoScanning: settings?.localPhotoScanning ?? true,
    faceGroupingEnabled: settings?.faceGroupingEnabled ?? true,
    sceneAnalysisEnabled: settings?.sceneAnalysisEnabled ?? true,
    onImportFolder: () => void addFolder(),
    onEnrich: (mode) => void enrich(mode),
    onStartCleanup: startCleanup,
    onBrowseLibrary: () => setTab("library"),
    onOpenPeople: () => setTab("people"),
    onOpenMemories: openMemories,
    onOpenTime: () => setTab("time"),
    onTopScene: (label) => void openTopScene(label),
  };
}

const kLibraryActions: LibraryActions = {
  search: () => void search(),
  addFolder: () => void addFolder(),
  scanLibrary: () => void scanLibrary(),
  enrich: (mode) => void enrich(mode),
  applyFilter: (filter, active) => void applyLibraryFilter(filter, active),
  setUtilityView: (view) => void setLibraryUtilityView(view),
  showAllMedia: () => void showAllMedia(),
  setSort: (sortBy, ascending) => void setSort(sortBy, ascending),
  setViewMode: (mode) => void setLibraryViewMode(mode),
  loadDuplicates: () => void loadDuplicateGroups(),
  loadStacks: () => void outlineDuplicates(),
  loadStackItems: loadGroupItems,
  openCleanup: () => setTab("cleanup"),
  exportSelection,
  openFolder: (label) => void openLibraryFolder(label),
  openLightbox,
  openBrowsed: openBrowsedLightbox,
  toggleProtection: (id, value) => void toggleProtection(id, value),
  setTagDraft,
  reload: reloadMediaList,
  updateItem,
  reloadUserTags,
};

export function useLibraryProps(): LibraryScreenProps {
  const settings = useAppStore((s) => s.settings);
  return {
    stats: useDashboardStats(),
    mediaTotal: useShellStore((s) => s.mediaTotal),
    list: useGridLists((s) => s.library),
    folders: useGridLists((s) => s.folders),
    // Until the status is known, the search is not said to be text only.
    imageSearchReady: useShellStore((s) => s.aiStatus?.clipReady ?? true),
    filtersActive: useShellStore((s) => s.libraryFiltersActive),
    people: useShellStore((s) => s.people),
    smartLabelSlugs: useShellStore((s) => s.smartLabelSlugs),
    userTags: useShellStore((s) => s.userTags),
    tagDraft: useShellStore((s) => s.tagDraft),
    roots: useAppStore((s) => s.roots),
    stacks: useAppStore((s) => s.duplicateOutline),
    stacksLoading: useShellStore((s) => s.outlineLoading || s.loading),
    stacksAnalyzed: useShellStore((s) => s.outlineAnalyzed),
    scanOrEnrichBusy: useBusy(),
    separateUtilityCaptures: settings?.separateUtilityCaptures ?? true,
    advancedTools: settings?.advancedTools ?? false,
    actions: kLibraryActions,
  };
}
