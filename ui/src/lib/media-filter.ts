// Rules around the library filter: when a filter counts as active, the effective
// filter a screen's media list is loaded with, and the local check whether an updated
// item still belongs to the filtered list.

import type { MediaFilter, MediaItem } from "@/types/records";
import { sceneLabels } from "./scene-labels";

export type UtilityView = "personal" | "screenshots" | "documents" | "reference" | "everything";

const nonBlank = (text: string | null | undefined) => typeof text === "string" && text.trim() !== "";
const nonEmpty = (text: string | null | undefined) => typeof text === "string" && text !== "";
const present = (value: unknown) => value !== undefined && value !== null;
const nonEmptyList = (list: unknown[] | undefined) => Array.isArray(list) && list.length > 0;

export function isFilterActive(filter: MediaFilter): boolean {
  return (
    nonEmpty(filter.mediaType) ||
    nonEmpty(filter.indoorOutdoor) ||
    present(filter.minBlur) ||
    present(filter.maxBlur) ||
    present(filter.minAesthetic) ||
    present(filter.personId) ||
    present(filter.minVideoSizeBytes) ||
    present(filter.minDurationSecs) ||
    typeof filter.hasPeople === "boolean" ||
    typeof filter.isProtected === "boolean" ||
    nonEmptyList(filter.personIds) ||
    nonEmptyList(filter.idIn) ||
    nonEmptyList(filter.excludeCaptureKinds) ||
    nonBlank(filter.placeCountry) ||
    nonBlank(filter.placeCity) ||
    nonBlank(filter.capturedAfter) ||
    nonBlank(filter.capturedBefore) ||
    nonBlank(filter.userTag) ||
    nonBlank(filter.smartLabel) ||
    nonBlank(filter.captureKind) ||
    nonBlank(filter.curationLabel)
  );
}

const kUtilityKinds: Partial<Record<string, string>> = {
  screenshots: "screenshot",
  documents: "document",
  reference: "reference",
};

// The filter a screen's media list is loaded with. Only the library and time screens
// apply the library filter, and only while it is marked active and is active; the
// utility view then adds or removes capture-kind conditions. An explicit capture kind
// in the filter wins over the view.
export function effectiveFilter(args: {
  tab: string;
  libraryFilter: MediaFilter;
  libraryFiltersActive: boolean;
  utilityView: string;
  separateUtilityCaptures: boolean;
}): MediaFilter {
  const onFilteredScreen = args.tab === "library" || args.tab === "time";
  const base =
    onFilteredScreen && args.libraryFiltersActive && isFilterActive(args.libraryFilter) ? args.libraryFilter : {};
  const result: MediaFilter = { ...base };
  if (nonBlank(result.captureKind)) {
    delete result.excludeCaptureKinds;
    return result;
  }
  const viewKind = kUtilityKinds[args.utilityView];
  if (args.separateUtilityCaptures && args.utilityView === "personal") {
    result.excludeCaptureKinds = ["screenshot", "document", "reference"];
    delete result.captureKind;
    return result;
  }
  delete result.excludeCaptureKinds;
  if (viewKind) result.captureKind = viewKind;
  else delete result.captureKind;
  return result;
}

// The day an item counts under: the first ten characters of its capture time, else of
// its modification time.
function itemDay(item: MediaItem): string | null {
  if (item.capturedAt && item.capturedAt.length >= 10) return item.capturedAt.slice(0, 10);
  if (item.modifiedAt) return item.modifiedAt.slice(0, 10);
  return null;
}

const kSmartLabelMinScore = 0.12;

// Whether an updated item still belongs to a list loaded with this filter, as far as
// the item itself can tell: "no_match" and "match" are final; "verify_db" means the
// filter names people or a user tag, which only the catalogue knows.
export function localFilterMatch(item: MediaItem, filter: MediaFilter): "match" | "no_match" | "verify_db" {
  const noMatch = (() => {
    if (nonEmptyList(filter.idIn) && !filter.idIn!.includes(item.id)) return true;
    if (nonBlank(filter.smartLabel)) {
      const wanted = filter.smartLabel!.trim();
      const labels = sceneLabels(item.sceneTags);
      if (!labels.some((l) => l.label === wanted && l.score >= kSmartLabelMinScore)) return true;
    }
    for (const [wanted, actual] of [
      [filter.mediaType, item.mediaType],
      [filter.indoorOutdoor, item.indoorOutdoor],
    ] as const) {
      if (nonBlank(wanted) && wanted !== "all" && wanted !== actual) return true;
    }
    if (present(filter.minBlur) || present(filter.maxBlur)) {
      const blur = item.blurScore;
      if (blur === null || blur === undefined) return true;
      if (present(filter.minBlur) && blur < filter.minBlur!) return true;
      if (present(filter.maxBlur) && blur > filter.maxBlur!) return true;
    }
    if (present(filter.minAesthetic)) {
      const score = item.aestheticScore;
      if (score === null || score === undefined || score < filter.minAesthetic!) return true;
    }
    const after = filter.capturedAfter?.trim() ?? "";
    const before = filter.capturedBefore?.trim() ?? "";
    if (after !== "" || before !== "") {
      const day = itemDay(item);
      if (day === null) return true;
      if (after !== "" && day < after) return true;
      if (before !== "" && day > before) return true;
    }
    const faces = item.faceCount ?? 0;
    if (filter.hasPeople === true && faces <= 0) return true;
    if (filter.hasPeople === false && faces > 0) return true;
    if (typeof filter.isProtected === "boolean" && filter.isProtected !== Boolean(item.isProtected)) return true;
    if (nonBlank(filter.curationLabel) && filter.curationLabel !== (item.curationLabel ?? "").trim()) return true;
    if (present(filter.minVideoSizeBytes)) {
      if (item.mediaType !== "video" || item.fileSize === null || item.fileSize === undefined) return true;
      if (item.fileSize < filter.minVideoSizeBytes!) return true;
    }
    if (present(filter.minDurationSecs)) {
      const duration = item.durationSecs;
      if (duration === null || duration === undefined || duration < filter.minDurationSecs!) return true;
    }
    const kind = (item.captureKind ?? "").trim();
    if (nonBlank(filter.captureKind) && filter.captureKind !== kind) return true;
    const excluded = (filter.excludeCaptureKinds ?? []).map((k) => k.trim()).filter((k) => k !== "");
    if (excluded.includes(kind)) return true;
    for (const [wanted, actual] of [
      [filter.placeCountry, item.placeCountry],
      [filter.placeCity, item.placeCity],
    ] as const) {
      if (nonBlank(wanted) && wanted!.trim().toLowerCase() !== (actual ?? "").trim().toLowerCase()) return true;
    }
    return false;
  })();
  if (noMatch) return "no_match";
  if (nonEmptyList(filter.personIds) || present(filter.personId) || nonBlank(filter.userTag)) return "verify_db";
  return "match";
}
