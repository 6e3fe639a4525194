import { useEffect, useState } from "react";
import { core } from "@/platform";
import type { CaptureTime } from "@/types/records";

// Which clock the shown item's capture time is on, and the camera's zone when its file
// names one. A failed load leaves none (the header then shows the day alone); an answer
// for another item, or for an earlier capture time of this one, is dropped.
export function useCaptureTime(mediaId: number, capturedAt: string | null | undefined): CaptureTime | null {
  const [time, setTime] = useState<CaptureTime | null>(null);
  useEffect(() => {
    let current = true;
    setTime(null);
    if (!capturedAt) return undefined;
    core
      .getCaptureTime(mediaId)
      .then((answer) => {
        if (current) setTime(answer);
      })
      .catch(() => undefined);
    return () => {
      current = false;
    };
  }, [mediaId, capturedAt]);
  return time;
}
