import { useCallback, useEffect, useRef, useState } from "react";
import { initialMapMode, type MapMode } from "../map-mode";

export const kFallbackNoticeMs = 5000;

export interface ExplorerMode {
  mode: MapMode;
  // The globe-unavailable notice is shown.
  notice: boolean;
  choose(mode: MapMode): void;
  // The globe could not run: the flat map from now on, remembered as the preference.
  fallBackToFlat(): void;
}

// The explorer's map mode: taken from the preference when the screen opens, and again
// when the stored preference arrives or changes before the user chose a map (the
// screen can open before the settings are read); choosing the globe or the flat map
// stores the choice (the heat view is not stored).
export function useExplorerMode(preference: string, onPreferenceChange: (mode: "globe" | "flat") => void): ExplorerMode {
  const [mode, setMode] = useState<MapMode>(() => initialMapMode(preference));
  const [seenPreference, setSeenPreference] = useState(preference);
  const [decided, setDecided] = useState(false);
  if (preference !== seenPreference) {
    setSeenPreference(preference);
    if (!decided) setMode(initialMapMode(preference));
  }
  const [notice, setNotice] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const store = useRef(onPreferenceChange);
  useEffect(() => {
    store.current = onPreferenceChange;
  }, [onPreferenceChange]);
  useEffect(
    () => () => {
      if (timer.current !== null) clearTimeout(timer.current);
    },
    [],
  );

  const choose = useCallback((next: MapMode) => {
    setDecided(true);
    setMode(next);
    if (next !== "heat") store.current(next);
  }, []);

  const fallBackToFlat = useCallback(() => {
    setDecided(true);
    setMode("flat");
    store.current("flat");
    setNotice(true);
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = setTimeout(() => {
      timer.current = null;
      setNotice(false);
    }, kFallbackNoticeMs);
  }, []);

  return { mode, notice, choose, fallBackToFlat };
}
