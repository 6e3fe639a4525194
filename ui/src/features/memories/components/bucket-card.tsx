import { ImageIcon, Star } from "lucide-react";
import { memo } from "react";
import { SelectedMark } from "@/components/selected-mark";
import { cn } from "@/lib/cn";
import { useT } from "@/lib/i18n/i18n";
import { thumbnailUrl } from "@/lib/media-sources";
import type { MediaItem } from "@/types/records";
import type { MemoryBucket } from "../buckets";
import { formatNumber } from "@/lib/i18n/locale-format";

interface BucketCardProps {
  bucket: MemoryBucket;
  cover: MediaItem | null;
  selected: boolean;
  onSelect: (bucket: MemoryBucket) => void;
  onOpen: (bucket: MemoryBucket) => void;
  onProtectedToggle: (id: number, value: boolean) => void;
}

export function FavouriteStar({ item, onToggle, className }: { item: MediaItem; onToggle: (id: number, value: boolean) => void; className?: string }) {
  const t = useT();
  const favourite = Boolean(item.isProtected);
  const label = favourite ? t("details.unfavorite") : t("details.markFavorite");
  return (
    <button
      type="button"
      aria-pressed={favourite}
      aria-label={label}
      title={label}
      onClick={(event) => {
        event.stopPropagation();
        onToggle(item.id, !favourite);
      }}
      className={cn("rounded-full bg-white/85 p-1.5", favourite ? "text-[#f3b138]" : "text-sorvi-muted hover:text-sorvi-ink", className)}
    >
      <Star className={cn("size-3.5", favourite && "fill-current")} aria-hidden />
    </button>
  );
}

// One memory: its cover, title, dates and counts. A click selects it; a double-click
// also opens it as a capsule.
export const BucketCard = memo(function BucketCard({ bucket, cover, selected, onSelect, onOpen, onProtectedToggle }: BucketCardProps) {
  const t = useT();
  const src = cover ? thumbnailUrl(cover) : null;
  return (
    <article
      className={cn(
        "group relative flex flex-col overflow-hidden rounded-3xl border bg-white/80 shadow-sm transition-shadow",
        selected ? "border-[#ef623f] ring-2 ring-[#ef623f]" : "border-sorvi-border hover:shadow-md",
      )}
      data-bucket-id={bucket.id}
    >
      <button
        type="button"
        aria-pressed={selected}
        aria-label={bucket.title}
        onClick={() => onSelect(bucket)}
        onDoubleClick={() => onOpen(bucket)}
        className="flex flex-col text-start"
      >
        <span className="grid aspect-[4/3] w-full place-items-center bg-sorvi-elevated">
          {src ? (
            <img src={src} alt="" loading="lazy" className="size-full object-cover" />
          ) : (
            <span className="flex flex-col items-center gap-1 text-xs text-sorvi-muted">
              <ImageIcon className="size-6" aria-hidden />
              {t("memoriesScreen.noPreview")}
            </span>
          )}
        </span>
        <span className="flex flex-col gap-0.5 p-3">
          <span className="truncate font-serif text-base text-sorvi-ink">{bucket.title}</span>
          <span className="truncate text-xs text-[#5f6875]">{bucket.dateRangeLabel}</span>
          <span
            className="text-xs text-sorvi-muted"
            aria-label={t("memoriesScreen.memoryMediaSummary", {
              photos: t("memoriesScreen.photosCount", { count: bucket.photos }),
              videos: t("memoriesScreen.videosCount", { count: bucket.videos }),
            })}
          >
            {formatNumber(bucket.photos)} · {formatNumber(bucket.videos)}
          </span>
        </span>
      </button>
      {selected ? <SelectedMark /> : null}
      {cover ? <FavouriteStar item={cover} onToggle={onProtectedToggle} className="absolute end-2 top-2" /> : null}
    </article>
  );
});
