// The library's filter rules: quick chips, the summary line, edits of the pending
// filter in the smart filters panel, and the sort options.

import { isFilterActive, type UtilityView } from "@/lib/media-filter";
import type { MediaFilter, PersonSummary } from "@/types/records";

export type QuickChip = "photos" | "videos" | "people" | "moments" | "duplicates" | "favorites";

export const kQuickChips: { id: QuickChip; label: string }[] = [
  { id: "photos", label: "library.chipPhotos" },
  { id: "videos", label: "library.chipVideos" },
  { id: "people", label: "library.chipPeople" },
  { id: "moments", label: "library.chipMoments" },
  { id: "duplicates", label: "library.chipDuplicates" },
  { id: "favorites", label: "library.chipFavorites" },
];

// The chip that describes the applied filter, if any.
export function activeQuickChip(filter: MediaFilter, filtersActive: boolean, firstSlug: string | null): QuickChip | null {
  if (!filtersActive || !isFilterActive(filter)) return null;
  if (filter.mediaType === "photo") return "photos";
  if (filter.mediaType === "video") return "videos";
  if (filter.hasPeople === true) return "people";
  if (firstSlug !== null && filter.smartLabel === firstSlug) return "moments";
  if (filter.isProtected === true) return "favorites";
  return null;
}

// The whole filter a chip applies (the duplicates chip leads elsewhere instead).
export function quickChipFilter(chip: Exclude<QuickChip, "duplicates">, firstSlug: string | null): MediaFilter {
  switch (chip) {
    case "photos":
      return { mediaType: "photo" };
    case "videos":
      return { mediaType: "video" };
    case "people":
      return { hasPeople: true };
    case "moments":
      return firstSlug ? { smartLabel: firstSlug } : {};
    case "favorites":
      return { isProtected: true };
  }
}

export const kUtilityViews: { id: UtilityView; label: string; subtitle: string }[] = [
  { id: "personal", label: "library.utilityPersonal", subtitle: "library.subtitlePersonalOnly" },
  { id: "screenshots", label: "library.utilityScreenshots", subtitle: "library.subtitleScreenshots" },
  { id: "documents", label: "library.utilityDocuments", subtitle: "library.subtitleDocuments" },
  { id: "reference", label: "library.utilityReference", subtitle: "library.subtitleReference" },
  { id: "everything", label: "library.utilityEverything", subtitle: "library.subtitleEverything" },
];

type T = (key: string, values?: Record<string, unknown>) => string;

export interface SummaryInputs {
  filter: MediaFilter;
  filtersActive: boolean;
  utilityView: UtilityView;
  separateUtilityCaptures: boolean;
  people: Pick<PersonSummary, "id" | "displayName">[];
  labelName: (slug: string) => string;
}

// One line saying what the list shows: the filter's main condition and the view.
export function filterSummaryText(inputs: SummaryInputs, t: T): string {
  const { filter } = inputs;
  const view = kUtilityViews.find((v) => v.id === inputs.utilityView);
  const utility = inputs.separateUtilityCaptures && view ? t(view.subtitle) : null;
  const joined = (part: string) => (utility ? `${part} · ${utility}` : part);
  if (!inputs.filtersActive || !isFilterActive(filter)) return utility ?? t("library.showingAll");
  if (filter.personId !== null && filter.personId !== undefined) {
    const person = inputs.people.find((p) => p.id === filter.personId);
    const name = person?.displayName ?? t("library.personFilterFallback");
    return utility ? `${utility} · ${name}` : name;
  }
  if (filter.mediaType === "photo") return joined(t("library.subtitlePhotosOnly"));
  if (filter.mediaType === "video") return joined(t("library.subtitleVideosOnly"));
  if (filter.hasPeople === true) return joined(t("library.subtitlePeople"));
  if (filter.smartLabel && filter.smartLabel.trim() !== "") return joined(inputs.labelName(filter.smartLabel));
  if (filter.isProtected === true) return joined(t("library.subtitleFavorites"));
  return joined(t("library.showingFiltered"));
}

// ---- Edits of the pending filter: each returns a new filter ----------------------------

type TextKey = "placeCountry" | "placeCity" | "userTag";

// Typed text is kept as typed; text that is blank after trimming removes the key (for
// the country also the city, which belonged to it).
export function withTypedText(filter: MediaFilter, key: TextKey, text: string): MediaFilter {
  const next = { ...filter };
  if (text.trim() === "") {
    delete next[key];
    if (key === "placeCountry") delete next.placeCity;
  } else {
    next[key] = text;
  }
  return next;
}

// A picked suggestion is stored trimmed; picking a country also forgets the city.
export function withChosenText(filter: MediaFilter, key: TextKey, choice: string): MediaFilter {
  const next = withTypedText(filter, key, choice.trim());
  if (key === "placeCountry") delete next.placeCity;
  return next;
}

export function withChoice<K extends "mediaType" | "captureKind" | "smartLabel" | "indoorOutdoor">(
  filter: MediaFilter,
  key: K,
  value: string,
): MediaFilter {
  const next = { ...filter };
  if (value === "" || value === "all") delete next[key];
  else next[key] = value;
  return next;
}

// The people chosen in the panel: personIds sorted, or none; personId never stays.
export function withPersonToggled(filter: MediaFilter, personId: number): MediaFilter {
  const chosen = new Set(checkedPeople(filter));
  if (chosen.has(personId)) chosen.delete(personId);
  else chosen.add(personId);
  const next = { ...filter };
  delete next.personId;
  if (chosen.size === 0) delete next.personIds;
  else next.personIds = [...chosen].sort((a, b) => a - b);
  return next;
}

export function withoutPeople(filter: MediaFilter): MediaFilter {
  const next = { ...filter };
  delete next.personId;
  delete next.personIds;
  return next;
}

// The people the panel shows checked: personIds, or personId when that list is empty.
export function checkedPeople(filter: MediaFilter): number[] {
  if (filter.personIds && filter.personIds.length > 0) return filter.personIds;
  return filter.personId !== null && filter.personId !== undefined ? [filter.personId] : [];
}

export function withMinBlur(filter: MediaFilter, text: string): MediaFilter {
  const next = { ...filter };
  const value = text.trim() === "" ? NaN : Number(text);
  if (Number.isFinite(value)) next.minBlur = value;
  else delete next.minBlur;
  return next;
}

export function withHasPeople(filter: MediaFilter, checked: boolean): MediaFilter {
  const next = { ...filter };
  if (checked) next.hasPeople = true;
  else delete next.hasPeople;
  return next;
}

// ---- Sorting -------------------------------------------------------------------------

export const kSortOptions: { label: string; sortBy: string; ascending: boolean }[] = [
  { label: "libraryScreen.sortNewest", sortBy: "captured_at", ascending: false },
  { label: "libraryScreen.sortOldest", sortBy: "captured_at", ascending: true },
  { label: "libraryScreen.sortNameAZ", sortBy: "name", ascending: true },
  { label: "libraryScreen.sortNameZA", sortBy: "name", ascending: false },
  { label: "libraryScreen.sortLargest", sortBy: "size", ascending: false },
  { label: "libraryScreen.sortSmallest", sortBy: "size", ascending: true },
  { label: "libraryScreen.sortCamera", sortBy: "camera", ascending: false },
  { label: "libraryScreen.sortHighlights", sortBy: "highlight_score", ascending: false },
];

export function sortOptionIndex(sortBy: string, ascending: boolean): number {
  return kSortOptions.findIndex((o) => o.sortBy === sortBy && o.ascending === ascending);
}
