// What the time screen is given: its own module, so the screen and the panels it hands
// parts of it to both import it and not one another.
import type { MediaSource } from "@/lib/media-source";
import type { TimeBrowseScope } from "@/store/app-store";
import type { MediaFilter, MediaItem, PersonSummary } from "@/types/records";
import type { BrowsePeriod } from "../time-figures";

export interface TimeScreenProps {
  calendarSelectedDate: string | null;
  onCalendarSelectedDateChange: (day: string | null) => void;
  calendarFilter: MediaFilter;
  // What the library filter the counts and lists follow keeps, in words; null when the
  // whole library counts.
  filterNote: string | null;
  onShowWholeLibrary: () => void;
  useMtimeFallback: boolean;
  onUseMtimeFallbackChange: (value: boolean) => void;
  libraryMinYmd: string | null;
  libraryMaxYmd: string | null;
  boundsVersion: number;
  // The period's media, paged; null until loaded or without a period.
  periodList: { source: MediaSource; total: number } | null;
  selected: MediaItem | null;
  setSelected: (item: MediaItem) => void;
  // The viewer over the period's media, at a position of them.
  openBrowsed: (source: MediaSource, position: number) => void;
  // The first items of the period, for the memory capsule.
  loadCapsuleItems: () => Promise<MediaItem[]>;
  people: PersonSummary[];
  onMediaItemUpdated: (item: MediaItem) => void;
  onProtectedToggle: (id: number, value: boolean) => void;
  sortBy: string;
  sortAsc: boolean;
  setSort: (sortBy: string, ascending: boolean) => void;
  timeBrowseScope: TimeBrowseScope;
  timeMonthKey: string | null;
  timeBrowseYear: number | null;
  setTimeBrowse: (period: BrowsePeriod) => void;
  // Reloads the listed period's media as they are now.
  refreshLibrary: () => void;
  onOpenLibraryWithFilter: (filter: MediaFilter) => void;
  onExportCalendarRange: (range: { capturedAfter: string; capturedBefore: string }) => void;
  librarySelectedIds: number[];
  toggleLibrarySelectedId: (id: number) => void;
  clearLibrarySelectedIds: () => void;
  // Selects every item of the period, loaded or not.
  onSelectAll: () => void;
  onExportSelection: () => void;
}
