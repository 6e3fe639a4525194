import { useEffect, useState } from "react";
import { core } from "@/platform";
import type { MediaFilter } from "@/types/records";

// How many items of the filter have no capture date from their metadata (screenshots,
// copies from messengers, scans: dated only by their file), asked again when the
// filter changes or the library's bounds were loaded anew; null until known. A newer
// question drops the answer of an older one; a failure leaves the count unknown.
export function useUndatedCount(filter: MediaFilter, boundsVersion: number): number | null {
  const key = JSON.stringify([filter, boundsVersion]);
  const [state, setState] = useState<{ key: string; count: number } | null>(null);
  useEffect(() => {
    const [asked] = JSON.parse(key) as [MediaFilter];
    let current = true;
    core
      .getCalendarUndatedCount(asked)
      .then((count) => {
        if (current) setState({ key, count });
      })
      .catch(() => undefined);
    return () => {
      current = false;
    };
  }, [key]);
  return state?.key === key ? state.count : null;
}
