import { useEffect, useState } from "react";
import { assetUrl, core } from "@/platform";
import type { MediaItem } from "@/types/records";
import { filmstripEverySecs } from "../viewer-figures";

// The filmstrip of a video: frame URLs in order, and whether they are being made. A
// failure shows no strip; photos have none.
export function useFilmstrip(item: MediaItem): { frames: string[]; loading: boolean } {
  const isVideo = item.mediaType === "video" && item.filePath !== "";
  const [state, setState] = useState<{ id: number; frames: string[]; loading: boolean }>({ id: item.id, frames: [], loading: isVideo });
  useEffect(() => {
    if (!isVideo) {
      setState({ id: item.id, frames: [], loading: false });
      return;
    }
    let current = true;
    setState({ id: item.id, frames: [], loading: true });
    core
      .videoFilmstripPaths(item.filePath, filmstripEverySecs(item.durationSecs))
      .then((paths) => paths.map((p) => assetUrl(p)).filter((u): u is string => u !== null))
      .catch(() => [] as string[])
      .then((frames) => {
        if (current) setState({ id: item.id, frames, loading: false });
      });
    return () => {
      current = false;
    };
  }, [item.id, item.filePath, item.durationSecs, isVideo]);
  return state.id === item.id ? state : { frames: [], loading: isVideo };
}
