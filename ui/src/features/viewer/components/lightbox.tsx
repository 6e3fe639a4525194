import { ChevronLeft, ChevronRight, Star, X } from "lucide-react";
import { ManualPeopleSection } from "@/components/manual-people/manual-people-section";
import { OverlayLayer } from "@/components/overlay-layer";
import { PathText } from "@/components/path-text";
import { cn } from "@/lib/cn";
import { useT } from "@/lib/i18n/i18n";
import type { MediaItem, PersonSummary } from "@/types/records";
import { useMemo, useRef } from "react";
import { numberFaces } from "../face-figures";
import { useFaceModels, useFaceTagging } from "../hooks/use-face-tagging";
import { useItemTags } from "../hooks/use-item-tags";
import { useCaptureTime } from "../hooks/use-capture-time";
import { captureTimeText, headerLine } from "../viewer-figures";
import { CaptureKindSection } from "./capture-kind-section";
import { FacesSection } from "./faces-section";
import { MediaStage, type StageFaces } from "./media-stage";
import { SceneLabelsSection } from "./scene-labels-section";
import { UserTagsSection, XmpSection } from "./user-tags-section";
import { formatNumber } from "@/lib/i18n/locale-format";
import { readablePath } from "@/lib/paths";

export interface LightboxProps {
  // The item shown, its position in the list the viewer steps through, and the list's
  // length.
  item: MediaItem;
  index: number;
  count: number;
  people: PersonSummary[];
  // Technical detail: on unless the simple mode is set.
  advancedMode: boolean;
  onClose: () => void;
  onChangeIndex: (index: number) => void;
  onFacesUpdated: () => void;
  onTagsUpdated: () => void;
  onMediaItemUpdated: (item: MediaItem) => void;
  onProtectedToggle: (id: number, value: boolean) => void;
}

// The full-window viewer: one item of a list, large, with the work that can be done on
// it. Its list is the one it was opened with; moving stops at either end.
export function Lightbox(props: LightboxProps) {
  const t = useT();
  const { item, index, count } = props;
  const { tags, reload: reloadTags } = useItemTags(item.id);
  const captureTime = useCaptureTime(item.id, item.capturedAt);
  const videoRef = useRef<HTMLVideoElement | null>(null);
  const { models, refresh: refreshModels } = useFaceModels();
  const tagging = useFaceTagging(item, props.onFacesUpdated, refreshModels);
  const numbered = useMemo(() => numberFaces(tagging.faces), [tagging.faces]);
  const stageFaces: StageFaces = {
    faces: numbered,
    selectedId: tagging.selected?.id ?? null,
    onSelect: tagging.select,
    frameUrl: tagging.frameUrl,
    frameSecs: tagging.frameSecs,
  };
  const favourite = Boolean(item.isProtected);
  const many = count > 1;
  const isMedia = item.mediaType === "photo" || item.mediaType === "video";
  const navButton = "absolute top-1/2 -translate-y-1/2 rounded-full bg-white/15 p-2 text-[#f5efe8] hover:bg-white/25 disabled:opacity-30";

  return (
    <OverlayLayer level="viewer" label={readablePath(item.fileName)} onBackdropClick={props.onClose} className="bg-black/85 p-4">
      <div className="flex h-full w-full max-w-[1500px] animate-[sorvi-lightbox-in_0.18s_ease-out] gap-4 rounded-3xl bg-[#17120f] p-4">
        <div className="flex min-w-0 flex-1 flex-col gap-3">
          <header className="flex items-start justify-between gap-3 text-[#f5efe8]">
            <div className="min-w-0">
              <span className="text-xs font-semibold uppercase tracking-wide text-sorvi-accent">{t("home.brandName")}</span>
              <h2 className="truncate font-serif text-xl">
                <PathText path={item.fileName} />
              </h2>
              <p className="text-xs opacity-75">{headerLine(item, captureTimeText(item.capturedAt, captureTime) ?? t("lightbox.noCaptureDate"))}</p>
            </div>
            <div className="flex shrink-0 items-center gap-3">
              <button
                type="button"
                title={favourite ? t("details.unfavorite") : t("details.favorite")}
                aria-label={favourite ? t("details.unfavorite") : t("details.favorite")}
                aria-pressed={favourite}
                onClick={() => props.onProtectedToggle(item.id, !favourite)}
                className={cn("rounded-full p-2", favourite ? "text-[#f3b138]" : "opacity-75 hover:opacity-100")}
              >
                <Star className={cn("size-5", favourite && "fill-current")} aria-hidden />
              </button>
              <span className="text-sm tabular-nums" aria-label={t("common.position")}>
                {formatNumber(index + 1)} / {formatNumber(count)}
              </span>
              <button type="button" aria-label={t("lightbox.closePreview")} onClick={props.onClose} className="rounded-full bg-white/10 p-2">
                <X className="size-5" aria-hidden />
              </button>
            </div>
          </header>
          <div className="relative flex min-h-0 flex-1 items-center justify-center">
            <MediaStage item={item} faces={stageFaces} videoRef={videoRef} />
            {many ? (
              <>
                <button type="button" aria-label={t("lightbox.prevItem")} disabled={index === 0} onClick={() => props.onChangeIndex(index - 1)} className={cn(navButton, "start-2")}>
                  <ChevronLeft className="size-6 rtl:rotate-180" aria-hidden />
                </button>
                <button type="button" aria-label={t("lightbox.nextItem")} disabled={index === count - 1} onClick={() => props.onChangeIndex(index + 1)} className={cn(navButton, "end-2")}>
                  <ChevronRight className="size-6 rtl:rotate-180" aria-hidden />
                </button>
              </>
            ) : null}
          </div>
        </div>
        <aside className="flex w-80 shrink-0 flex-col gap-5 overflow-y-auto rounded-2xl bg-sorvi-surface p-4 text-sorvi-ink" aria-label={t("lightbox.moreDetails")}>
          {isMedia ? <CaptureKindSection key={`kind-${item.id}`} item={item} onUpdated={props.onMediaItemUpdated} /> : null}
          <SceneLabelsSection key={`scenes-${item.id}`} item={item} advanced={props.advancedMode} onUpdated={props.onMediaItemUpdated} />
          <UserTagsSection key={`tags-${item.id}`} mediaId={item.id} tags={tags} reloadTags={reloadTags} onTagsUpdated={props.onTagsUpdated} />
          {props.advancedMode ? <XmpSection mediaId={item.id} tags={tags} /> : null}
          <ManualPeopleSection mediaItemId={item.id} people={props.people} onUpdated={props.onFacesUpdated} />
          {isMedia ? (
            <FacesSection item={item} faces={numbered} tagging={tagging} people={props.people} advanced={props.advancedMode} models={models} videoRef={videoRef} />
          ) : null}
        </aside>
      </div>
    </OverlayLayer>
  );
}
