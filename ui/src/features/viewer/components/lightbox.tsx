import { X } from "lucide-react";
import { OverlayLayer } from "@/components/overlay-layer";
import { useT } from "@/lib/i18n/i18n";
import { viewerSource } from "@/lib/media-sources";
import type { MediaItem } from "@/types/records";

interface LightboxProps {
  items: MediaItem[];
  index: number;
  onClose: () => void;
}

// The full-window viewer's frame: the item large, its file name, and a way out. Faces,
// labels, tags and navigation arrive with the viewer's own work.
export function Lightbox({ items, index, onClose }: LightboxProps) {
  const t = useT();
  const item = items[index];
  if (!item) return null;
  const source = viewerSource(item);
  return (
    <OverlayLayer level="viewer" label={item.fileName} className="flex-col gap-4 bg-black/90">
      <button
        type="button"
        aria-label={t("common.close")}
        onClick={onClose}
        className="absolute end-6 top-6 rounded-full bg-white/10 p-2 text-white"
      >
        <X className="size-5" aria-hidden />
      </button>
      {source?.kind === "video" ? (
        <video src={source.src} poster={source.posterSrc ?? undefined} controls className="max-h-[80vh] max-w-full" />
      ) : source ? (
        <img src={source.src} alt={item.fileName} className="max-h-[80vh] max-w-full object-contain" />
      ) : null}
      <p className="text-sm text-white/80">{item.fileName}</p>
    </OverlayLayer>
  );
}
