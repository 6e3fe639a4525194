import type { MediaFilter } from "@/types/records";

// What the library screen opens over its grid: the smart filters with the pending copy
// they edit, and the selection mode.
export interface LibraryPanels {
  editorOpen: boolean;
  pending: MediaFilter;
  selectionMode: boolean;
}

export type LibraryPanelsAction =
  | { type: "openEditor"; filter: MediaFilter }
  | { type: "closeEditor" }
  | { type: "editPending"; pending: MediaFilter }
  | { type: "selectionMode"; on: boolean };

export const kClosedPanels: LibraryPanels = { editorOpen: false, pending: {}, selectionMode: false };

export function libraryPanelsReducer(state: LibraryPanels, action: LibraryPanelsAction): LibraryPanels {
  switch (action.type) {
    case "openEditor":
      // The editor works on a copy: nothing applies until the user says so.
      return { ...state, editorOpen: true, pending: { ...action.filter } };
    case "closeEditor":
      return { ...state, editorOpen: false };
    case "editPending":
      return { ...state, pending: action.pending };
    case "selectionMode":
      return { ...state, selectionMode: action.on };
  }
}
