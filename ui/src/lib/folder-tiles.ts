// The folder groups of the library's folders view as they come in: every group's label
// at once, and the groups themselves, each counted whole, the first ones in the view's
// order before the rest.

import { compareText } from "@/lib/i18n/locale-format";
import type { MediaFolderGroup } from "@/types/records";

export interface FolderTiles {
  labels: string[];
  // The groups counted so far, by label: every one once `complete`.
  groups: ReadonlyMap<string, MediaFolderGroup>;
  complete: boolean;
}

export function completeFolderTiles(groups: MediaFolderGroup[]): FolderTiles {
  return { labels: groups.map((g) => g.label), groups: new Map(groups.map((g) => [g.label, g])), complete: true };
}

// Labels in the view's order: by label, in the language's order.
export function sortedLabels(labels: Iterable<string>): string[] {
  return [...labels].sort((a, b) => compareText(a, b));
}

// The tiles' labels in the view's order: every label while groups are being counted,
// those of the groups counted once all are (a label whose group emptied meanwhile goes).
export function tileLabels(folders: FolderTiles | null): string[] {
  if (!folders) return [];
  return sortedLabels(folders.complete ? folders.groups.keys() : folders.labels);
}
