import { MemoriesScreen } from "@/features/memories/components/memories-screen";
import { useAppStore } from "@/store/app-store";
import { useEffectiveFilter } from "./media-list";
import { buildMoments, consumeMemoriesSeed, openExportWithFilter } from "./memories-actions";
import { toggleProtection, updateItem } from "./item-actions";
import { openFilteredLibrary, setSort } from "./library-view-actions";
import { useShellStore } from "./shell-store";

const app = () => useAppStore.getState();

export function MemoriesHost() {
  const settings = useAppStore((s) => s.settings);
  const homeStats = useShellStore((s) => s.homeStats);
  return (
    <MemoriesScreen
      people={useShellStore((s) => s.people)}
      momentsCount={homeStats?.momentsLabelCount ?? null}
      libraryEmpty={homeStats?.mediaCount === 0}
      calendarBounds={useShellStore((s) => s.calendarBounds)}
      calendarFilter={useEffectiveFilter()}
      libraryVersion={useShellStore((s) => s.libraryVersion)}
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
