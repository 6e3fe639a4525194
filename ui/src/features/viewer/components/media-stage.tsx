import { useEffect, useRef } from "react";
import { FallbackImage } from "@/components/fallback-image";
import { useT } from "@/lib/i18n/i18n";
import { thumbnailUrl, viewerSource } from "@/lib/media-sources";
import type { MediaItem } from "@/types/records";
import { useFilmstrip } from "../hooks/use-filmstrip";

// A photo fitted into the view; the thumbnail shows when the original cannot.
function Photo({ item, src, fallbackSrc }: { item: MediaItem; src: string; fallbackSrc: string | null }) {
  const t = useT();
  return (
    <FallbackImage
      src={src}
      fallbackSrc={fallbackSrc}
      alt={item.fileName}
      className="max-h-full max-w-full object-contain"
      unavailable={<p className="text-sm text-white/80">{t("lightbox.previewUnavailable")}</p>}
    />
  );
}

// A video player that starts muted; its source goes away with the item, so nothing
// keeps playing or loading after the viewer moved on.
function VideoPlayer({ src, poster }: { src: string; poster: string | null }) {
  const ref = useRef<HTMLVideoElement>(null);
  useEffect(() => {
    const video = ref.current;
    return () => {
      if (!video) return;
      video.pause();
      video.removeAttribute("src");
      video.load();
    };
  }, [src]);
  return <video ref={ref} src={src} poster={poster ?? undefined} controls autoPlay muted className="max-h-[55vh] max-w-full rounded-xl bg-black" />;
}

function VideoExtras({ item }: { item: MediaItem }) {
  const t = useT();
  const { frames, loading } = useFilmstrip(item);
  const thumb = thumbnailUrl(item);
  const sized = (item.width ?? 0) > 0 && (item.height ?? 0) > 0;
  const frame = frames[0] ?? (sized ? thumb : null);
  return (
    <div className="flex w-full flex-col items-center gap-2">
      {loading ? (
        <p className="text-xs text-white/70">{t("lightbox.loadingRepFrame")}</p>
      ) : frame ? (
        <figure className="flex flex-col items-center gap-1">
          <img src={frame} alt={t("lightbox.repFrameAlt", { fileName: item.fileName })} className="max-h-32 rounded-lg" />
          <figcaption className="text-xs text-white/70">{t("lightbox.repFrameHint")}</figcaption>
        </figure>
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
// filmstrip.
export function MediaStage({ item }: { item: MediaItem }) {
  const t = useT();
  const source = viewerSource(item);
  if (!source) return <p className="text-sm text-white/80">{t("lightbox.previewUnavailable")}</p>;
  if (source.kind === "video") {
    return (
      <div className="flex size-full flex-col items-center justify-center gap-3">
        <VideoPlayer key={item.id} src={source.src} poster={source.posterSrc} />
        <VideoExtras item={item} />
      </div>
    );
  }
  return <Photo key={item.id} item={item} src={source.src} fallbackSrc={source.fallbackSrc} />;
}
