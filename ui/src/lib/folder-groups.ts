// Grouping media by the folder they lie in, for the library's folders view. A file is
// grouped under its library folder's name and the first folder below it, so a library
// of yearly folders shows one group per year.

import type { MediaItem } from "@/types/records";
import { compareText } from "@/lib/i18n/locale-format";

export interface FolderGroup {
  label: string;
  items: MediaItem[];
}

const slashes = (path: string) => path.replace(/\\/g, "/");

// Library folders as prefixes: forward slashes, no trailing slash, blanks dropped.
function rootPrefixes(roots: string[]): string[] {
  return roots.map((root) => slashes(root).replace(/\/+$/, "")).filter((root) => root !== "");
}

const lastSegment = (path: string) => path.split("/").filter((s) => s !== "").pop() ?? path;

function labelWithPrefixes(filePath: string, prefixes: string[]): string {
  const path = slashes(filePath);
  const lower = path.toLowerCase();
  for (const prefix of prefixes) {
    if (!lower.startsWith(`${prefix.toLowerCase()}/`)) continue;
    // A file directly in the folder forms a group of its own, named after the file.
    const below = path.slice(prefix.length + 1).split("/").find((s) => s !== "") ?? "";
    return `${lastSegment(prefix)} / ${below}`;
  }
  const segments = path.split("/").filter((s) => s !== "");
  return segments.length >= 2 ? segments[segments.length - 2] : "Library";
}

// The folder group label of one file among the given library folders.
export function folderGroupLabel(filePath: string, roots: string[]): string {
  return labelWithPrefixes(filePath, rootPrefixes(roots));
}

// The items grouped by folder label, groups sorted by label in the language's order and
// items kept in list order.
export function groupByFolder(items: MediaItem[], roots: string[]): FolderGroup[] {
  const prefixes = rootPrefixes(roots);
  const groups = new Map<string, MediaItem[]>();
  for (const item of items) {
    const label = labelWithPrefixes(item.filePath, prefixes);
    const list = groups.get(label);
    if (list) list.push(item);
    else groups.set(label, [item]);
  }
  return [...groups.entries()]
    .map(([label, list]) => ({ label, items: list }))
    .sort((a, b) => compareText(a.label, b.label));
}
