import { TimeScreen } from "@/features/time/components/time-screen";
import { useAppStore } from "@/store/app-store";
import { loadPeriodMoments, reloadMediaList, useEffectiveFilter, useGridLists, useMtimeFallback } from "./media-list";
import { exportSelection } from "./export-actions";
import { toggleProtection, updateItem } from "./item-actions";
import { openFilteredLibrary, setSort } from "./library-view-actions";
import { openBrowsedLightbox } from "./viewer-actions";
import { useShellStore } from "./shell-store";
import { exportCalendarRange, selectWholePeriod, setTimeBrowse, setUseMtimeFallback } from "./time-actions";

const app = () => useAppStore.getState();
const day = (text: string | null | undefined) => (text ? text.slice(0, 10) : null);

export function TimeHost() {
  const bounds = useShellStore((s) => s.calendarBounds);
  return (
    <TimeScreen
      calendarSelectedDate={useAppStore((s) => s.calendarSelectedDate)}
      onCalendarSelectedDateChange={(date) => app().setCalendarSelectedDate(date)}
      calendarFilter={useEffectiveFilter()}
      useMtimeFallback={useMtimeFallback()}
      onUseMtimeFallbackChange={(value) => void setUseMtimeFallback(value)}
      libraryMinYmd={day(bounds?.min)}
      libraryMaxYmd={day(bounds?.max)}
      boundsVersion={useShellStore((s) => s.boundsVersion)}
      periodList={useGridLists((s) => s.time)}
      selected={useAppStore((s) => s.selected)}
      setSelected={(item) => app().setSelected(item)}
      openBrowsed={openBrowsedLightbox}
      loadCapsuleItems={loadPeriodMoments}
      people={useShellStore((s) => s.people)}
      onMediaItemUpdated={(item) => void updateItem(item)}
      onProtectedToggle={(id, value) => void toggleProtection(id, value)}
      sortBy={useAppStore((s) => s.sortBy)}
      sortAsc={useAppStore((s) => s.sortAsc)}
      setSort={(sortBy, ascending) => void setSort(sortBy, ascending)}
      timeBrowseScope={useAppStore((s) => s.timeBrowseScope)}
      timeMonthKey={useAppStore((s) => s.timeMonthKey)}
      timeBrowseYear={useAppStore((s) => s.timeBrowseYear)}
      setTimeBrowse={setTimeBrowse}
      refreshLibrary={() => void reloadMediaList().catch(() => undefined)}
      onOpenLibraryWithFilter={(filter) => void openFilteredLibrary(filter)}
      onExportCalendarRange={exportCalendarRange}
      librarySelectedIds={useAppStore((s) => s.librarySelectedIds)}
      toggleLibrarySelectedId={(id) => app().toggleLibrarySelectedId(id)}
      clearLibrarySelectedIds={() => app().clearLibrarySelectedIds()}
      onSelectAll={() => void selectWholePeriod()}
      onExportSelection={exportSelection}
    />
  );
}
