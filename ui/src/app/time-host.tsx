import { useCallback } from "react";
import { filterSummaryText } from "@/features/library/library-filters";
import { TimeScreen } from "@/features/time/components/time-screen";
import { keyExists, useT } from "@/lib/i18n/i18n";
import { isFilterActive } from "@/lib/media-filter";
import { smartLabelName } from "@/lib/scene-labels";
import { useAppStore } from "@/store/app-store";
import type { MediaFilter } from "@/types/records";
import { loadPeriodMoments, reloadMediaList, useEffectiveFilter, useGridLists, useMtimeFallback } from "./media-list";
import { exportSelection } from "./export-actions";
import { toggleProtection, updateItem } from "./item-actions";
import { openFilteredLibrary, setSort, showAllMedia } from "./library-view-actions";
import { openBrowsedLightbox } from "./viewer-actions";
import { useShellStore } from "./shell-store";
import { exportCalendarRange, selectWholePeriod, setTimeBrowse, setUseMtimeFallback } from "./time-actions";

const app = () => useAppStore.getState();
const day = (text: string | null | undefined) => (text ? text.slice(0, 10) : null);

// What the library filter the time screen follows keeps (the library's utility view
// and its smart filters), in the library's own words; null when the whole library
// counts.
function useFilterNote(effective: MediaFilter): string | null {
  const t = useT();
  const libraryFilter = useAppStore((s) => s.libraryFilter);
  const utilityView = useAppStore((s) => s.libraryUtilityView);
  const separateUtilityCaptures = useAppStore((s) => s.settings?.separateUtilityCaptures ?? true);
  const filtersActive = useShellStore((s) => s.libraryFiltersActive);
  const people = useShellStore((s) => s.people);
  const labelName = useCallback((slug: string) => smartLabelName(slug, { exists: keyExists, t }), [t]);
  if (!isFilterActive(effective)) return null;
  return filterSummaryText({ filter: libraryFilter, filtersActive, utilityView, separateUtilityCaptures, people, labelName }, t);
}

export function TimeHost() {
  const bounds = useShellStore((s) => s.calendarBounds);
  const filter = useEffectiveFilter();
  return (
    <TimeScreen
      calendarSelectedDate={useAppStore((s) => s.calendarSelectedDate)}
      onCalendarSelectedDateChange={(date) => app().setCalendarSelectedDate(date)}
      calendarFilter={filter}
      filterNote={useFilterNote(filter)}
      onShowWholeLibrary={() => void showAllMedia()}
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
