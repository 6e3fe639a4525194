import { useEffect, useState } from "react";
import { useStableValue } from "@/lib/use-stable-value";
import { core } from "@/platform";
import type { MediaFilter, MemoryPlaces } from "@/types/records";

// The places the library was taken at, under the screen's filter, loaded again when
// the filter or the library's version changes; null until the first answer. A failed
// load keeps what was shown.
export function useMemoryPlaces(filter: MediaFilter, libraryVersion: number): MemoryPlaces | null {
  const [places, setPlaces] = useState<MemoryPlaces | null>(null);
  const asked = useStableValue(filter);
  useEffect(() => {
    let current = true;
    core
      .memoryPlaces(asked)
      .then((answer) => current && setPlaces(answer))
      .catch(() => undefined);
    return () => {
      current = false;
    };
  }, [asked, libraryVersion]);
  return places;
}
