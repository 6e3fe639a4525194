import { useCallback, useEffect, useRef } from "react";
import type { LibraryViewMode } from "@/store/app-store";

// Stacks need the duplicate groups: asked for once each time the view is shown
// without them, never again after an empty or failed answer. Returns the call that
// says they were asked for by other means (choosing the view asks at once).
export function useStacksLoad(viewMode: LibraryViewMode, groupsLoaded: boolean, loading: boolean, loadDuplicates: () => void): () => void {
  const asked = useRef(false);
  useEffect(() => {
    if (viewMode !== "stacks") {
      asked.current = false;
      return;
    }
    if (asked.current || groupsLoaded || loading) return;
    asked.current = true;
    loadDuplicates();
  }, [viewMode, groupsLoaded, loading, loadDuplicates]);
  return useCallback(() => {
    asked.current = true;
  }, []);
}
