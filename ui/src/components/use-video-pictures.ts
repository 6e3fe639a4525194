import { useEffect, useState } from "react";

export type VideoPictures = "unknown" | "shown" | "undecodable";

// How far a video plays without a picture size before its pictures count as
// undecodable. WebKit on a busy machine reports the metadata, and even the first data,
// before the picture's size, which follows with a "resize" soon after playing starts.
const kPlayedWithoutPictures = 0.5;

// Whether the page shows the video's pictures. A browser that cannot decode a video's
// pictures (HEVC phone videos in Chromium) still plays its sound over the still
// poster and never reports a picture size; a video with nothing it can decode fails to
// load. Either way the pictures are undecodable. Reset for each new source.
export function useVideoPictures(video: HTMLVideoElement | null, src: string): VideoPictures {
  const [state, setState] = useState<{ src: string; pictures: VideoPictures }>({ src, pictures: "unknown" });
  useEffect(() => {
    if (!video) return;
    const shown = () => {
      if (video.videoWidth > 0) setState({ src, pictures: "shown" });
    };
    const undecodable = () => setState({ src, pictures: "undecodable" });
    const played = () => {
      if (video.videoWidth > 0) shown();
      else if (video.ended || video.currentTime > kPlayedWithoutPictures) undecodable();
    };
    // The metadata may already be there when the element is handed over.
    if (video.readyState >= HTMLMediaElement.HAVE_METADATA) played();
    const events: [string, () => void][] = [
      ["loadedmetadata", shown],
      ["resize", shown],
      ["timeupdate", played],
      ["ended", played],
      ["error", undecodable],
    ];
    for (const [name, handle] of events) video.addEventListener(name, handle);
    return () => {
      for (const [name, handle] of events) video.removeEventListener(name, handle);
    };
  }, [video, src]);
  return state.src === src ? state.pictures : "unknown";
}
