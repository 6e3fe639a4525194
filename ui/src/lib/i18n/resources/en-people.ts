import type { ResourceTree } from "../translate";

// English texts of the people screen.

export const people: ResourceTree = {
  moreActions: "More actions",
  createExport: "Create export",
  faceCount: "{{count}} face",
  faceCount_plural: "{{count}} faces",
};
