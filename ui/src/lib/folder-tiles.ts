// The folder groups of the library's folders view as they come in: every group's label
// at once, and the groups themselves, each counted whole, the first ones in the view's
// order before the rest.

import { textOrder } from "@/lib/i18n/locale-format";
import type { MediaFolderGroup } from "@/types/records";

export interface FolderTiles {
  // Every label, in the view's order.
  labels: string[];
  // The groups counted so far, by label: every one once `complete`.
  groups: ReadonlyMap<string, MediaFolderGroup>;
  complete: boolean;
}

export function completeFolderTiles(groups: MediaFolderGroup[]): FolderTiles {
  return { labels: sortedLabels(groups.map((g) => g.label)), groups: new Map(groups.map((g) => [g.label, g])), complete: true };
}

// Labels in the view's order: by label, in the language's order.
export function sortedLabels(labels: Iterable<string>): string[] {
  return [...labels].sort(textOrder());
}

// The tiles' labels in the view's order. Sorted again, in the language shown now: labels
// already in that order cost one comparison each.
export function tileLabels(folders: FolderTiles | null): string[] {
  return folders ? sortedLabels(folders.labels) : [];
}
