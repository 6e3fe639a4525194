import { useEffect, useState } from "react";

export type VideoPictures = "unknown" | "shown" | "undecodable";

// Whether the page shows the video's pictures. A browser that cannot decode a video's
// pictures (HEVC phone videos in Chromium) still plays its sound over the still
// poster and reports a picture size of 0; a video with nothing it can decode fails to
// load. Either way the pictures are undecodable. Reset for each new source.
export function useVideoPictures(video: HTMLVideoElement | null, src: string): VideoPictures {
  const [state, setState] = useState<{ src: string; pictures: VideoPictures }>({ src, pictures: "unknown" });
  useEffect(() => {
    if (!video) return;
    const judge = () => setState({ src, pictures: video.videoWidth > 0 ? "shown" : "undecodable" });
    const failed = () => setState({ src, pictures: "undecodable" });
    // The metadata may already be there when the element is handed over.
    if (video.readyState >= HTMLMediaElement.HAVE_METADATA) judge();
    video.addEventListener("loadedmetadata", judge);
    video.addEventListener("error", failed);
    return () => {
      video.removeEventListener("loadedmetadata", judge);
      video.removeEventListener("error", failed);
    };
  }, [video, src]);
  return state.src === src ? state.pictures : "unknown";
}
