// The figures of the home screen, as texts and flags.

import { formatDecimal, formatNumber, formatUpTo } from "@/lib/i18n/locale-format";
import { sceneLabelNames } from "@/lib/scene-labels";
import type { HomeStats, MediaItem } from "@/types/records";

// The orbit's centre: "999", "1k", "12.3k" (thousands to one decimal from 1000 on).
export function orbitCountText(count: number): string {
  if (count < 1000) return formatNumber(count);
  const tenths = Math.round(count / 100);
  return `${formatUpTo(tenths / 10, 1)}k`;
}

// Storage to recover: "2.3 GB" from one gigabyte on, else whole megabytes ("410 MB").
export function recoverText(gb: number): string {
  if (gb >= 1) return `${formatDecimal(gb, 1)} GB`;
  return `${formatDecimal(gb * 1024, 0)} MB`;
}

// The core's penalty for duplicates in the health score: min(min(d, 2000) / 40, 35) in
// whole numbers.
const duplicatesPenalty = (duplicates: number) => Math.min(Math.floor(Math.min(Math.max(duplicates, 0), 2000) / 40), 35);

// The library's health with the duplicates the clean-up would have the user review: the
// core scores the extra copies of identical files, which is all it counts; once the
// duplicate groups are found, their extra files count instead, as they do everywhere
// else. None without statistics.
export function libraryHealthScore(stats: HomeStats | null, duplicatesCount: number): number | null {
  if (!stats) return null;
  const score = stats.libraryHealthScore + duplicatesPenalty(stats.duplicateExtraFiles) - duplicatesPenalty(duplicatesCount);
  return Math.min(100, Math.max(0, score));
}

export function healthGradeKey(score: number | null | undefined): string {
  const value = score ?? 0;
  if (value >= 75) return "home.healthGreat";
  if (value >= 50) return "home.healthGood";
  return "home.healthReview";
}

export interface HealthRow {
  label: string;
  // A count, a text key ("home.healthDupesReady"), or null for a dash.
  value: number | string | null;
  needsReview: boolean;
}

export function healthRows(stats: HomeStats | null, duplicatesCount: number): HealthRow[] {
  const blurry = stats?.blurryPhotoCount ?? 0;
  return [
    {
      label: "home.healthDupes",
      value: duplicatesCount > 0 ? duplicatesCount : "home.healthDupesReady",
      needsReview: duplicatesCount > 0,
    },
    { label: "home.healthBlur", value: blurry > 0 ? blurry : null, needsReview: blurry > 10 },
    {
      label: "home.healthMissingDates",
      value: stats ? stats.missingDateCount : null,
      needsReview: (stats?.missingDateCount ?? 0) > 50,
    },
    {
      label: "home.healthUnnamedFaces",
      value: stats ? stats.unnamedFacesCount : null,
      needsReview: (stats?.unnamedFacesCount ?? 0) > 20,
    },
  ];
}

const kInboxSize = 5;

// How many of the library's newest items the inbox is chosen from.
export const kInboxSample = 200;

// The inbox: items no scene label describes yet, else simply the first items; among
// those with a picture while there are any (a file that could not be read has none).
export function inboxItems(items: MediaItem[]): MediaItem[] {
  const pictured = items.filter((item) => item.thumbnailPath);
  const shown = pictured.length > 0 ? pictured : items;
  const unlabelled = shown.filter((item) => sceneLabelNames(item.sceneTags).length === 0);
  return (unlabelled.length > 0 ? unlabelled : shown).slice(0, kInboxSize);
}

// Media in the three most frequent places, or null when no place is known.
export function topPlacesCount(stats: HomeStats | null): number | null {
  const places = stats?.topPlaces ?? [];
  if (places.length === 0) return null;
  return places.slice(0, 3).reduce((sum, [, count]) => sum + count, 0);
}
