import { useCallback, useEffect, useRef, useState, type RefObject } from "react";
import { FallbackImage } from "@/components/fallback-image";
import { PlayableVideo } from "@/components/playable-video";
import { useT } from "@/lib/i18n/i18n";
import { thumbnailUrl, viewerSource } from "@/lib/media-sources";
import type { FaceRecord, MediaItem } from "@/types/records";
import { facesOnFrame, type NumberedFace } from "../face-figures";
import { useFilmstrip } from "../hooks/use-filmstrip";
import { FaceBoxes } from "./face-boxes";
import { readablePath } from "@/lib/paths";

export interface StageFaces {
  faces: NumberedFace[];
  selectedId: number | null;
  onSelect: (face: FaceRecord) => void;
  // A frame picture from face work or a chosen face, and its video time.
  frameUrl: string | null;
  frameSecs: number | null;
}

interface MediaStageProps {
  item: MediaItem;
  faces: StageFaces;
  videoRef: RefObject<HTMLVideoElement | null>;
}

// A photo fitted into the view with its face boxes; the thumbnail shows when the
// original cannot.
function Photo({ item, src, fallbackSrc, faces }: { item: MediaItem; src: string; fallbackSrc: string | null; faces: StageFaces }) {
  const t = useT();
  const [image, setImage] = useState<HTMLImageElement | null>(null);
  return (
    <div className="relative flex size-full items-center justify-center">
      <FallbackImage
        src={src}
        fallbackSrc={fallbackSrc}
        alt={readablePath(item.fileName)}
        imgRef={setImage}
        className="max-h-full max-w-full object-contain"
        unavailable={<p className="text-sm text-white/80">{t("lightbox.previewUnavailable")}</p>}
      />
      <FaceBoxes image={image} item={item} faces={faces.faces} selectedId={faces.selectedId} onSelect={faces.onSelect} />
    </div>
  );
}

// A video player that starts muted, or says why it cannot show the video; its source
// goes away with the item, so nothing keeps playing or loading after the viewer moved
// on.
function VideoPlayer({ src, poster, filePath, videoRef }: { src: string; poster: string | null; filePath: string; videoRef: RefObject<HTMLVideoElement | null> }) {
  const ownRef = useRef<HTMLVideoElement | null>(null);
  useEffect(() => {
    const video = ownRef.current;
    return () => {
      if (!video) return;
      video.pause();
      video.removeAttribute("src");
      video.load();
    };
  }, [src]);
  const onElement = useCallback(
    (element: HTMLVideoElement | null) => {
      ownRef.current = element;
      videoRef.current = element;
    },
    [videoRef],
  );
  return <PlayableVideo src={src} poster={poster} filePath={filePath} onElement={onElement} className="max-w-full" videoClassName="max-h-[45vh] max-w-full rounded-xl bg-black" />;
}

function VideoExtras({ item, faces }: { item: MediaItem; faces: StageFaces }) {
  const t = useT();
  const { frames, loading } = useFilmstrip(item);
  const [image, setImage] = useState<HTMLImageElement | null>(null);
  const thumb = thumbnailUrl(item);
  const sized = (item.width ?? 0) > 0 && (item.height ?? 0) > 0;
  // While the filmstrip is made, only a frame from face work stands in for it.
  const frame = faces.frameUrl ?? (loading ? null : (frames[0] ?? (sized ? thumb : null)));
  return (
    <div className="flex w-full flex-col items-center gap-2">
      {frame ? (
        <figure className="flex flex-col items-center gap-1">
          <div className="relative">
            <img ref={setImage} src={frame} alt={t("lightbox.repFrameAlt", { fileName: readablePath(item.fileName) })} className="max-h-48 rounded-lg" />
            <FaceBoxes image={image} item={item} faces={facesOnFrame(faces.faces, faces.frameSecs)} selectedId={faces.selectedId} onSelect={faces.onSelect} videoFrame />
          </div>
          <figcaption className="text-xs text-white/70">{t("lightbox.repFrameHint")}</figcaption>
        </figure>
      ) : loading ? (
        <p className="text-xs text-white/70">{t("lightbox.loadingRepFrame")}</p>
      ) : null}
      {loading ? (
        <p className="text-xs text-white/70">{t("lightbox.filmstripBusy")}</p>
      ) : frames.length > 0 ? (
        <ol className="flex max-w-full gap-1 overflow-x-auto" aria-label={t("lightbox.filmstripBusy")}>
          {frames.map((src) => (
            <li key={src}>
              <img src={src} alt="" className="h-14 rounded" />
            </li>
          ))}
        </ol>
      ) : null}
    </div>
  );
}

// The shown item, large: the photo, or the video with its representative frame and
// filmstrip, each with the face boxes that belong on it.
export function MediaStage({ item, faces, videoRef }: MediaStageProps) {
  const t = useT();
  const source = viewerSource(item);
  if (!source) return <p className="text-sm text-white/80">{t("lightbox.previewUnavailable")}</p>;
  if (source.kind === "video") {
    return (
      <div className="flex size-full flex-col items-center justify-center gap-3">
        <VideoPlayer key={item.id} src={source.src} poster={source.posterSrc} filePath={item.filePath} videoRef={videoRef} />
        <VideoExtras item={item} faces={faces} />
      </div>
    );
  }
  return <Photo key={item.id} item={item} src={source.src} fallbackSrc={source.fallbackSrc} faces={faces} />;
}
