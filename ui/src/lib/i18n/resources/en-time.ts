import type { ResourceTree } from "../translate";

// English texts of the time screen and its calendar.

export const time: ResourceTree = {
  exportSelection: "Export…",
  sortNewest: "Newest first",
  sortOldest: "Oldest first",
  sortName: "Name",
  sortSize: "Size",
  openInLibrary: "Open in Library",
};
