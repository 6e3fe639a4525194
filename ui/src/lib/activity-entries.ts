// The activity feed: one entry per recorded file operation, newest first.

import type { OperationManifestSummary } from "@/types/records";
import { relativeTimeText } from "./relative-time";
import { formatMoment } from "@/lib/i18n/locale-format";

type T = (key: string, values?: Record<string, unknown>) => string;

export interface ActivityEntry {
  id: string;
  manifestId: string;
  sortTime: Date;
  category: "cleanup" | "export";
  tone: "coral" | "teal";
  title: string;
  detail: string;
  time: string;
  status: "undone" | "undo_available" | "completed";
}

// The core stamps its records with SQLite's datetime('now'): "YYYY-MM-DD HH:MM:SS" in
// UTC with no zone, which a browser would read as local time. Such a text is read as
// UTC; a text with its own zone as that zone. Null when it cannot be read.
export function parseCoreTime(text: string): Date | null {
  const plain = /^(\d{4}-\d{2}-\d{2})[ T](\d{2}:\d{2}(?::\d{2}(?:\.\d+)?)?)$/.exec(text.trim());
  const parsed = new Date(plain ? `${plain[1]}T${plain[2]}Z` : text);
  return Number.isNaN(parsed.getTime()) ? null : parsed;
}

// A core time stamp in the viewer's local time, in the given language ("Mar 10, 2025,
// 01:05 PM" in English); the stored text itself when it cannot be read.
export function coreTimeText(text: string, language?: string): string {
  const parsed = parseCoreTime(text);
  if (!parsed) return text;
  return formatMoment(parsed, { year: "numeric", month: "short", day: "numeric", hour: "2-digit", minute: "2-digit" }, language);
}

// An archive or move puts files aside (clean-up); every other action copies them.
export function isCleanupAction(action: string): boolean {
  const lower = action.toLowerCase();
  return lower === "archive" || lower === "move";
}

// What the operation did, in words: its own files, then the files moved aside to make
// room for them (the overwrite rule), counted apart.
function detailOf(manifest: OperationManifestSummary, cleanup: boolean, t: T): string {
  const detail = t(cleanup ? "activityFeed.detailCleanup" : "activityFeed.detailExport", { count: manifest.fileCount });
  if (manifest.movedAsideCount <= 0) return detail;
  return `${detail} · ${t("activityFeed.detailMovedAside", { count: manifest.movedAsideCount })}`;
}

export function activityEntries(manifests: OperationManifestSummary[], now: Date, t: T, language?: string): ActivityEntry[] {
  const entries = manifests.map((manifest): ActivityEntry => {
    const sortTime = parseCoreTime(manifest.createdAt) ?? now;
    const cleanup = isCleanupAction(manifest.action);
    return {
      id: manifest.id,
      manifestId: manifest.id,
      sortTime,
      category: cleanup ? "cleanup" : "export",
      tone: cleanup ? "coral" : "teal",
      title: t(cleanup ? "activityFeed.titleCleanupArchived" : "activityFeed.titleExportCompleted"),
      detail: detailOf(manifest, cleanup, t),
      time: relativeTimeText(sortTime, now, t, language),
      status: manifest.undone ? "undone" : manifest.canUndo ? "undo_available" : "completed",
    };
  });
  return entries.sort((a, b) => b.sortTime.getTime() - a.sortTime.getTime());
}
