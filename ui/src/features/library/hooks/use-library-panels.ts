import { useReducer } from "react";
import { isFilterActive } from "@/lib/media-filter";
import type { MediaFilter } from "@/types/records";
import { kClosedPanels, libraryPanelsReducer, type LibraryPanels } from "../library-panels";

export interface LibraryPanelsControl extends LibraryPanels {
  openEditor(): void;
  toggleEditor(): void;
  setPending(pending: MediaFilter): void;
  clearPending(): void;
  // Applies the pending filter, marked active when it filters anything, and closes.
  applyPending(): void;
  // Turns selection mode on; turned off, it exports what was selected, if anything.
  toggleSelection(): void;
}

// The library screen's smart-filter editor and selection mode, over the applied filter
// and the selection the store holds.
export function useLibraryPanels(
  filter: MediaFilter,
  selectedCount: number,
  applyFilter: (filter: MediaFilter, active: boolean) => void,
  exportSelection: () => void,
): LibraryPanelsControl {
  const [state, dispatch] = useReducer(libraryPanelsReducer, kClosedPanels);
  const openEditor = () => dispatch({ type: "openEditor", filter });
  return {
    ...state,
    openEditor,
    toggleEditor: () => (state.editorOpen ? dispatch({ type: "closeEditor" }) : openEditor()),
    setPending: (pending) => dispatch({ type: "editPending", pending }),
    clearPending: () => dispatch({ type: "editPending", pending: {} }),
    applyPending: () => {
      applyFilter(state.pending, isFilterActive(state.pending));
      dispatch({ type: "closeEditor" });
    },
    toggleSelection: () => {
      if (!state.selectionMode) {
        dispatch({ type: "selectionMode", on: true });
        return;
      }
      if (selectedCount > 0) exportSelection();
      dispatch({ type: "selectionMode", on: false });
    },
  };
}
