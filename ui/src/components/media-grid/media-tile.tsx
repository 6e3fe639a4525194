import { Award, Check, Heart, ImageIcon, Play, Sparkles } from "lucide-react";
import { memo } from "react";
import { cn } from "@/lib/cn";
import { useT } from "@/lib/i18n/i18n";
import { thumbnailUrl } from "@/lib/media-sources";
import { isStrongPick } from "@/lib/quality";
import type { MediaItem } from "@/types/records";
import { readablePath } from "@/lib/paths";

export interface MediaTileProps {
  item: MediaItem;
  // 1-based position shown under the tile, or null for none.
  position: number | null;
  // Checked: the selected item in selection mode, else the current item.
  checked: boolean;
  isBest: boolean;
  onClick: (item: MediaItem) => void;
  onDoubleClick: (item: MediaItem) => void;
  onProtectedToggle?: (id: number, value: boolean) => void;
}

// One cell of a media grid: the thumbnail with its badges and a favourite heart. The
// grids draw only the cells near the view, so the picture is asked for as the cell is
// drawn, not a layout later as a lazy image would be.
export const MediaTile = memo(function MediaTile({
  item,
  position,
  checked,
  isBest,
  onClick,
  onDoubleClick,
  onProtectedToggle,
}: MediaTileProps) {
  const t = useT();
  const src = thumbnailUrl(item);
  const favourite = Boolean(item.isProtected);
  return (
    <div className="flex flex-col gap-1" data-media-id={item.id}>
      <div
        className={cn(
          "group relative aspect-square overflow-hidden rounded-2xl border bg-sorvi-elevated",
          checked ? "border-[#ef623f] ring-2 ring-[#ef623f]" : "border-sorvi-border/70",
        )}
      >
        <button
          type="button"
          aria-label={readablePath(item.fileName)}
          aria-pressed={checked}
          onClick={() => onClick(item)}
          onDoubleClick={() => onDoubleClick(item)}
          className="absolute inset-0 grid place-items-center"
        >
          {src ? (
            <img src={src} alt="" decoding="async" draggable={false} className="size-full object-cover" />
          ) : (
            <ImageIcon className="size-8 text-sorvi-muted" aria-hidden />
          )}
        </button>
        {item.mediaType === "video" ? (
          <span className="pointer-events-none absolute start-2 top-2 rounded-full bg-black/55 p-1 text-white" aria-hidden>
            <Play className="size-3" />
          </span>
        ) : null}
        {checked ? (
          <span className="pointer-events-none absolute end-2 top-2 rounded-full bg-[#ef623f] p-1 text-white" aria-hidden>
            <Check className="size-3" />
          </span>
        ) : null}
        {isBest ? (
          <span className="pointer-events-none absolute bottom-2 start-2 flex items-center gap-1 rounded-full bg-[#47b39d] px-2 py-0.5 text-[10px] font-semibold text-white">
            <Award className="size-3" aria-hidden />
            best
          </span>
        ) : isStrongPick(item) ? (
          <span
            title={t("library.qualityPickHint")}
            className="absolute bottom-2 start-2 rounded-full bg-white/85 p-1 text-[#c94f37]"
          >
            <Sparkles className="size-3" aria-hidden />
          </span>
        ) : null}
        {onProtectedToggle ? (
          <button
            type="button"
            aria-label={favourite ? t("details.unfavorite") : t("details.markFavorite")}
            aria-pressed={favourite}
            title={favourite ? t("details.unfavorite") : t("details.markFavorite")}
            onClick={() => onProtectedToggle(item.id, !favourite)}
            className={cn(
              "absolute bottom-2 end-2 rounded-full bg-white/85 p-1.5 transition-opacity",
              favourite ? "text-[#ef623f] opacity-100" : "text-sorvi-muted opacity-0 group-hover:opacity-100 focus:opacity-100",
            )}
          >
            <Heart className={cn("size-3.5", favourite && "fill-current")} aria-hidden />
          </button>
        ) : null}
      </div>
      {position !== null ? <span className="text-center text-xs text-sorvi-muted">#{position}</span> : null}
    </div>
  );
});
