import { X } from "lucide-react";
import { motion } from "motion/react";
import { useState } from "react";
import { FallbackImage } from "@/components/fallback-image";
import { OverlayLayer } from "@/components/overlay-layer";
import { PathText } from "@/components/path-text";
import { cn } from "@/lib/cn";
import { byteSizeText, sizeText } from "@/lib/format";
import { useT } from "@/lib/i18n/i18n";
import { thumbnailUrl } from "@/lib/media-sources";
import { assetUrl } from "@/platform";
import type { MediaItem } from "@/types/records";
import { blurScoreText } from "@/lib/quality";
import { readablePath } from "@/lib/paths";

export interface ComparatorProps {
  left: MediaItem;
  right: MediaItem;
  suggestedKeeperId: number | null;
  initialKeeperId: number;
  onApplyKeeper: (id: number) => void;
  onClose: () => void;
  showTechnicalMetrics: boolean;
}

function Side({ item, chosen, onChoose, showMetrics }: { item: MediaItem; chosen: boolean; onChoose: () => void; showMetrics: boolean }) {
  const t = useT();
  // The full image; the thumbnail only for an item without a file, or when the
  // original cannot be shown.
  const thumbnail = thumbnailUrl(item);
  const original = item.filePath ? assetUrl(item.filePath) : null;
  const src = original ?? thumbnail;
  const unavailable = <span className="text-sm text-sorvi-muted">{t("comparator.previewUnavailable")}</span>;
  const blur = item.blurScore;
  return (
    <div
      role="button"
      tabIndex={0}
      aria-pressed={chosen}
      aria-label={readablePath(item.fileName)}
      onClick={onChoose}
      onKeyDown={(event) => {
        if (event.key === "Enter" || event.key === " ") {
          event.preventDefault();
          onChoose();
        }
      }}
      className={cn(
        "flex min-w-0 flex-1 cursor-pointer flex-col gap-2 rounded-3xl border-2 bg-white/80 p-3",
        chosen ? "border-[#ef623f]" : "border-sorvi-border",
      )}
    >
      <span className={cn("w-fit rounded-full px-3 py-1 text-xs font-semibold", chosen ? "bg-[#ef623f] text-[#fff]" : "bg-sorvi-elevated text-sorvi-muted")}>
        {chosen ? t("duplicates.selectedKeeper") : t("comparator.tapToKeep")}
      </span>
      <div className="grid aspect-[4/3] place-items-center overflow-hidden rounded-2xl bg-sorvi-elevated">
        {src ? (
          <FallbackImage src={src} fallbackSrc={thumbnail !== src ? thumbnail : null} alt={readablePath(item.fileName)} className="max-h-full max-w-full object-contain" unavailable={unavailable} />
        ) : (
          unavailable
        )}
      </div>
      <span className="truncate text-sm font-semibold">
        <PathText path={item.fileName} />
      </span>
      <span className="text-xs text-sorvi-muted">
        {sizeText(item)} · {byteSizeText(item.fileSize)}
      </span>
      {showMetrics ? (
        <span className="text-xs">{t("comparator.sharpness", { v: blurScoreText(blur) })}</span>
      ) : null}
    </div>
  );
}

// Two items of a duplicate group side by side, to choose which one to keep. Applying
// only records the choice; no file is touched here.
export function Comparator(props: ComparatorProps) {
  const t = useT();
  const [keeper, setKeeper] = useState(props.initialKeeperId);
  const apply = (id: number) => {
    props.onApplyKeeper(id);
    props.onClose();
  };
  return (
    <OverlayLayer level="viewer" label={t("comparator.title")} onBackdropClick={props.onClose} className="bg-black/70">
      <motion.section
        initial={{ opacity: 0, scale: 0.98 }}
        animate={{ opacity: 1, scale: 1 }}
        transition={{ duration: 0.18 }}
        className="sorvi-panel flex w-full max-w-5xl flex-col gap-4 p-6"
      >
        <header className="flex items-center justify-between">
          <h2 className="font-serif text-2xl">{t("comparator.title")}</h2>
          <button type="button" aria-label={t("comparator.close")} onClick={props.onClose} className="rounded-full border border-sorvi-border p-2">
            <X className="size-4" aria-hidden />
          </button>
        </header>
        <div className="flex gap-4">
          {[props.left, props.right].map((item) => (
            <Side key={item.id} item={item} chosen={keeper === item.id} onChoose={() => setKeeper(item.id)} showMetrics={props.showTechnicalMetrics} />
          ))}
        </div>
        <div className="flex justify-end gap-3">
          <button type="button" onClick={() => apply(props.suggestedKeeperId ?? props.initialKeeperId)} className="rounded-full border border-sorvi-border bg-white/70 px-5 py-2 text-sm font-semibold">
            {t("comparator.keepRecommendation")}
          </button>
          <button type="button" onClick={() => apply(keeper)} className="sorvi-cta rounded-full px-5 py-2 text-sm font-semibold">
            {t("comparator.saveChange")}
          </button>
        </div>
      </motion.section>
    </OverlayLayer>
  );
}
