import { useEffect, useState } from "react";
import { core } from "@/platform";
import type { MediaFilter, MemoryPlaces } from "@/types/records";

// The places the library was taken at, under the screen's filter, loaded again when
// the filter or the library's version changes; null until the first answer. A failed
// load keeps what was shown.
export function useMemoryPlaces(filter: MediaFilter, libraryVersion: number): MemoryPlaces | null {
  const [places, setPlaces] = useState<MemoryPlaces | null>(null);
  const key = JSON.stringify([filter, libraryVersion]);
  useEffect(() => {
    let current = true;
    core
      .memoryPlaces(filter)
      .then((answer) => current && setPlaces(answer))
      .catch(() => undefined);
    return () => {
      current = false;
    };
    // The key holds the filter and the version.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key]);
  return places;
}
