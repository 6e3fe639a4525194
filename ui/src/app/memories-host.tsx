import { MemoriesScreen } from "@/features/memories/components/memories-screen";
import { useAppStore } from "@/store/app-store";
import { useEffectiveFilter } from "./media-list";
import { buildMoments, consumeMemoriesSeed, openExportWithFilter } from "./memories-actions";
import { openFilteredLibrary, search, setSort, toggleProtection, updateItem } from "./shell-actions";
import { useShellStore } from "./shell-store";
import { useDashboardStats } from "./use-dashboard-stats";

const app = () => useAppStore.getState();

export function MemoriesHost() {
  const settings = useAppStore((s) => s.settings);
  return (
    <MemoriesScreen
      items={useAppStore((s) => s.items)}
      people={useShellStore((s) => s.people)}
      dashboardMoments={useDashboardStats().momentsCount}
      calendarBounds={useShellStore((s) => s.calendarBounds)}
      calendarFilter={useEffectiveFilter()}
      searchQuery={useAppStore((s) => s.searchQuery)}
      onSearchQueryChange={(text) => app().setSearchQuery(text)}
      onSearch={() => void search()}
      sortBy={useAppStore((s) => s.sortBy)}
      sortAsc={useAppStore((s) => s.sortAsc)}
      setSort={(sortBy, ascending) => void setSort(sortBy, ascending)}
      onBuildMoments={() => void buildMoments()}
      buildMomentsBusy={useShellStore((s) => s.loading)}
      onOpenLibraryWithFilter={(filter) => void openFilteredLibrary(filter)}
      onOpenExportWithFilter={(filter) => void openExportWithFilter(filter)}
      placeNamesOnlineLookup={settings?.placeNamesOnlineLookup ?? false}
      onOpenMapTab={() => app().setTab("map")}
      onOpenTimeTab={() => app().setTab("time")}
      exploreSeed={useShellStore((s) => s.memoriesSeed)}
      onExploreSeedConsumed={consumeMemoriesSeed}
      onMediaItemUpdated={(item) => void updateItem(item)}
      onProtectedToggle={(id, value) => void toggleProtection(id, value)}
    />
  );
}
