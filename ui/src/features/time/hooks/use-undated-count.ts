import { useEffect, useState } from "react";
import { core } from "@/platform";
import type { MediaFilter } from "@/types/records";

// How many items of the filter have no capture date from their metadata (screenshots,
// copies from messengers, scans: dated only by their file), asked for once when the
// screen shows and again when the filter changes; null until known. The calendar's
// bounds coming back ask nothing more: they arrive on every visit, and the count
// depends on neither them nor the file-date option. A newer question drops the answer
// of an older one; a failure leaves the count unknown.
export function useUndatedCount(filter: MediaFilter): number | null {
  const key = JSON.stringify(filter);
  const [state, setState] = useState<{ key: string; count: number } | null>(null);
  useEffect(() => {
    const asked = JSON.parse(key) as MediaFilter;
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
