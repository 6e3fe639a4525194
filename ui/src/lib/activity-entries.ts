// The activity feed: one entry per recorded file operation, newest first.

import type { OperationManifestSummary } from "@/types/records";
import { relativeTimeText } from "./relative-time";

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

export function activityEntries(manifests: OperationManifestSummary[], now: Date, t: T): ActivityEntry[] {
  const entries = manifests.map((manifest): ActivityEntry => {
    const parsed = new Date(manifest.createdAt);
    const sortTime = Number.isNaN(parsed.getTime()) ? now : parsed;
    const cleanup = manifest.action === "archive" || manifest.action === "move";
    const count = manifest.fileCount.toLocaleString();
    return {
      id: manifest.id,
      manifestId: manifest.id,
      sortTime,
      category: cleanup ? "cleanup" : "export",
      tone: cleanup ? "coral" : "teal",
      title: t(cleanup ? "activityFeed.titleCleanupArchived" : "activityFeed.titleExportCompleted"),
      detail: t(cleanup ? "activityFeed.detailCleanup" : "activityFeed.detailExport", { count }),
      time: relativeTimeText(sortTime, now, t),
      status: manifest.undone ? "undone" : manifest.canUndo ? "undo_available" : "completed",
    };
  });
  return entries.sort((a, b) => b.sortTime.getTime() - a.sortTime.getTime());
}
