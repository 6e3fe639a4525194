// The activity screen's figures: totals over the recorded operations, the day's
// counts, the filtered timeline grouped by day, and the files it offers to download.

import { dateBucketKey } from "@/lib/relative-time";
import { operationKind, type ActivityEntry } from "@/lib/activity-entries";
import type { OperationManifestSummary } from "@/types/records";

export interface Totals {
  // Files moved into the archive: by clean-ups, and those moved aside to make room.
  archived: number;
  // Files moved into folders of the user's choosing.
  moved: number;
  copied: number;
  deleted: number;
  modified: number;
  undoable: boolean;
}

// The files the recorded runs touched and that stay touched: an undone run put its
// files back (or removed its copies), so it counts for nothing.
export function totalsOf(manifests: OperationManifestSummary[]): Totals {
  const files = { archive: 0, move: 0, copy: 0 };
  let movedAside = 0;
  for (const m of manifests) {
    if (m.undone) continue;
    files[operationKind(m.action)] += m.fileCount;
    movedAside += m.movedAsideCount;
  }
  // Sorvi never deletes or rewrites an original, so those two stay at zero.
  return {
    // Files an export or a move put aside to make room went into the archive too.
    archived: files.archive + movedAside,
    moved: files.move,
    copied: files.copy,
    deleted: 0,
    modified: 0,
    undoable: manifests.some((m) => m.canUndo),
  };
}

const kDay = 24 * 60 * 60 * 1000;

export function startOfDay(date: Date): Date {
  return new Date(date.getFullYear(), date.getMonth(), date.getDate());
}

export interface DayCounts {
  today: number;
  yesterday: number;
}

// Entries at or after the start of today, and in the 24 hours before it.
export function dayCounts(entries: ActivityEntry[], startOfToday: Date): DayCounts {
  const start = startOfToday.getTime();
  let today = 0;
  let yesterday = 0;
  for (const entry of entries) {
    const at = entry.sortTime.getTime();
    if (at >= start) today += 1;
    else if (at >= start - kDay) yesterday += 1;
  }
  return { today, yesterday };
}

// "+2 vs yesterday" / "-3 vs yesterday" as sign and count; null when neither day had any.
export function deltaVsYesterday(counts: DayCounts): { sign: "+" | "-"; count: number } | null {
  if (counts.today === 0 && counts.yesterday === 0) return null;
  const difference = counts.today - counts.yesterday;
  return { sign: difference >= 0 ? "+" : "-", count: Math.abs(difference) };
}

export type CategoryFilter = "all" | "cleanup" | "export" | "people" | "memories" | "system";
export const kCategoryFilters: CategoryFilter[] = ["all", "cleanup", "export", "people", "memories", "system"];

export type RunsSeen = "standing" | "all_undone" | "none";

// Whether runs of a kind stand (not undone), were all undone, or were never recorded;
// `moveAside` also counts a run that moved files in the way into the archive.
export function runsOf(manifests: OperationManifestSummary[], kind: "copy" | "archive"): RunsSeen {
  const ofKind = manifests.filter((m) => operationKind(m.action) === kind || (kind === "archive" && m.movedAsideCount > 0));
  if (ofKind.length === 0) return "none";
  return ofKind.some((m) => !m.undone) ? "standing" : "all_undone";
}

export const kBucketOrder = ["dateBuckets.today", "dateBuckets.yesterday", "dateBuckets.thisWeek", "dateBuckets.earlier"];

export interface TimelineGroup {
  bucket: string;
  entries: ActivityEntry[];
}

// The entries of the chosen category that contain the search text in their title,
// detail or time text, in time order, grouped by day (empty groups left out).
export function timeline(
  entries: ActivityEntry[],
  filter: CategoryFilter,
  search: string,
  newestFirst: boolean,
  now: Date,
): TimelineGroup[] {
  const needle = search.trim().toLowerCase();
  const kept = entries
    .filter((e) => filter === "all" || e.category === filter)
    .filter((e) => needle === "" || [e.title, e.detail, e.time].some((text) => text.toLowerCase().includes(needle)))
    .sort((a, b) => (newestFirst ? b.sortTime.getTime() - a.sortTime.getTime() : a.sortTime.getTime() - b.sortTime.getTime()));
  return kBucketOrder
    .map((bucket) => ({ bucket, entries: kept.filter((e) => dateBucketKey(e.sortTime, now) === bucket) }))
    .filter((group) => group.entries.length > 0);
}

export interface CategoryCounts {
  cleanup: number;
  export: number;
  people: number;
  memories: number;
  total: number;
}

export function categoryCounts(entries: ActivityEntry[]): CategoryCounts {
  const counts = { cleanup: 0, export: 0, people: 0, memories: 0 };
  for (const entry of entries) counts[entry.category] += 1;
  return { ...counts, total: counts.cleanup + counts.export + counts.people + counts.memories };
}

export const kRingColours = { cleanup: "#f0b090", export: "#47b39d", people: "#6eb8e8", memories: "#a78bfa" } as const;
const kEmptyRing = "#eadfd2";

// The highlights ring as a conic gradient: one arc per category with entries, in order.
export function ringGradient(counts: CategoryCounts): string {
  const parts: string[] = [];
  let at = 0;
  for (const key of ["cleanup", "export", "people", "memories"] as const) {
    if (counts[key] <= 0) continue;
    const end = at + (counts[key] / (counts.total || 1)) * 360;
    parts.push(`${kRingColours[key]} ${at}deg ${end}deg`);
    at = end;
  }
  return parts.length === 0 ? `conic-gradient(${kEmptyRing} 0deg 360deg)` : `conic-gradient(${parts.join(", ")})`;
}

// Today's date in UTC, as the download names carry it.
export function downloadDate(now: Date): string {
  return now.toISOString().slice(0, 10);
}

export function manifestsJson(manifests: OperationManifestSummary[]): string {
  return JSON.stringify(manifests, null, 2);
}

const kCsvColumns = ["id", "createdAt", "action", "fileCount", "canUndo", "undone"] as const;

const quoted = (value: string) => `"${value.replace(/"/g, '""')}"`;

// A header of the six column names, then one line per operation with every value
// quoted (inner quotes doubled); lines end with a line feed between them.
export function manifestsCsv(manifests: OperationManifestSummary[]): string {
  const lines = manifests.map((m) => kCsvColumns.map((column) => quoted(String(m[column]))).join(","));
  return [kCsvColumns.join(","), ...lines].join("\n");
}
