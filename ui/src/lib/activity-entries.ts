// The activity feed: one entry per recorded file operation, newest first.

import type { OperationManifestSummary } from "@/types/records";
import { relativeTimeText } from "./relative-time";
import { formatMoment } from "@/lib/i18n/locale-format";

type T = (key: string, values?: Record<string, unknown>) => string;

// What an operation did with the files it names: copied them (an export), moved them
// into folders of the user's choosing (a sort plan applied as a move), or moved them
// into the archive (a clean-up).
export type OperationKind = "copy" | "move" | "archive";

export interface ActivityEntry {
  id: string;
  manifestId: string;
  sortTime: Date;
  kind: OperationKind;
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

// The core moves a plan's file only when its action is exactly "move" and copies it for
// any other action; "archive" is what archiving writes.
export function operationKind(action: string): OperationKind {
  return action === "archive" || action === "move" ? action : "copy";
}

// How each kind is shown. A move comes from the export and sort studio, and puts
// nothing into the archive. An undone run says what its undo did instead: the copies
// removed, the files put back.
const kShown = {
  copy: {
    category: "export",
    tone: "teal",
    title: "activityFeed.titleExportCompleted",
    detail: "activityFeed.detailExport",
    undoneTitle: "activityFeed.titleExportUndone",
    undoneDetail: "activityFeed.detailExportUndone",
  },
  move: {
    category: "export",
    tone: "teal",
    title: "activityFeed.titleFilesMoved",
    detail: "activityFeed.detailMove",
    undoneTitle: "activityFeed.titleMoveUndone",
    undoneDetail: "activityFeed.detailMoveUndone",
  },
  archive: {
    category: "cleanup",
    tone: "coral",
    title: "activityFeed.titleCleanupArchived",
    detail: "activityFeed.detailCleanup",
    undoneTitle: "activityFeed.titleCleanupUndone",
    undoneDetail: "activityFeed.detailCleanupUndone",
  },
} as const;

// What the operation did, in words: its own files, then the files moved aside to make
// room for them (the overwrite rule), counted apart; for an undone run, what the undo
// did.
function detailOf(manifest: OperationManifestSummary, kind: OperationKind, t: T): string {
  if (manifest.undone) return t(kShown[kind].undoneDetail, { count: manifest.fileCount });
  const detail = t(kShown[kind].detail, { count: manifest.fileCount });
  if (manifest.movedAsideCount <= 0) return detail;
  return `${detail} · ${t("activityFeed.detailMovedAside", { count: manifest.movedAsideCount })}`;
}

export function activityEntries(manifests: OperationManifestSummary[], now: Date, t: T, language?: string): ActivityEntry[] {
  const entries = manifests.map((manifest): ActivityEntry => {
    const sortTime = parseCoreTime(manifest.createdAt) ?? now;
    const kind = operationKind(manifest.action);
    const shown = kShown[kind];
    return {
      id: manifest.id,
      manifestId: manifest.id,
      sortTime,
      kind,
      category: shown.category,
      tone: shown.tone,
      title: t(manifest.undone ? shown.undoneTitle : shown.title),
      detail: detailOf(manifest, kind, t),
      time: relativeTimeText(sortTime, now, t, language),
      status: manifest.undone ? "undone" : manifest.canUndo ? "undo_available" : "completed",
    };
  });
  return entries.sort((a, b) => b.sortTime.getTime() - a.sortTime.getTime());
}
