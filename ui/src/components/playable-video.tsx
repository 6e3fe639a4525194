import { ExternalLink } from "lucide-react";
import { useCallback, useEffect, useState } from "react";
import { cn } from "@/lib/cn";
import { errorText } from "@/lib/error-text";
import { useT } from "@/lib/i18n/i18n";
import { openInPlayer } from "@/platform";
import { useVideoPictures } from "./use-video-pictures";

interface PlayableVideoProps {
  src: string;
  poster: string | null;
  // The video file, for the system's player when the page cannot show its pictures.
  filePath: string;
  // Classes of the box around the video, and of the video itself.
  className?: string;
  videoClassName?: string;
  // Receives the element (and null when it goes), for callers that read its time;
  // a stable function.
  onElement?: (video: HTMLVideoElement | null) => void;
}

// A video with controls that starts playing muted, or, when the page cannot decode its
// pictures, says so and offers to open the file in the system's video player; it then
// stops, so its sound does not play over a still picture.
export function PlayableVideo({ src, poster, filePath, className, videoClassName, onElement }: PlayableVideoProps) {
  const t = useT();
  const [video, setVideo] = useState<HTMLVideoElement | null>(null);
  const attach = useCallback(
    (element: HTMLVideoElement | null) => {
      setVideo(element);
      onElement?.(element);
    },
    [onElement],
  );
  const pictures = useVideoPictures(video, src);
  const [failure, setFailure] = useState<string | null>(null);
  useEffect(() => {
    if (pictures === "undecodable") video?.pause();
  }, [pictures, video]);
  useEffect(() => setFailure(null), [src]);
  const open = () => {
    setFailure(null);
    openInPlayer(filePath).catch((error: unknown) => setFailure(errorText(error)));
  };
  return (
    <div className={cn("relative flex items-center justify-center", className)}>
      <video
        ref={attach}
        src={src}
        poster={poster ?? undefined}
        controls
        autoPlay
        muted
        className={videoClassName}
      />
      {pictures === "undecodable" ? (
        <div role="alert" className="absolute inset-x-3 bottom-14 flex flex-col items-center gap-2 rounded-xl bg-black/75 p-3 text-center text-sm text-white">
          <p>{t("videoPlayer.unplayable")}</p>
          <button
            type="button"
            onClick={open}
            className="flex items-center gap-1.5 rounded-full bg-white px-3 py-1.5 text-xs font-semibold text-sorvi-ink"
          >
            <ExternalLink className="size-3.5" aria-hidden />
            {t("videoPlayer.openInPlayer")}
          </button>
          {failure ? <p className="text-xs text-white/80">{failure}</p> : null}
        </div>
      ) : null}
    </div>
  );
}
