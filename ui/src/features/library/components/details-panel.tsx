import { Heart, ImageIcon, MoreHorizontal, Plus, X } from "lucide-react";
import { useState, type ReactNode, type Ref } from "react";
import { CaptureKindSelect, currentCaptureKind } from "@/components/capture-kind-select";
import { PathText } from "@/components/path-text";
import { StatusLine } from "@/components/status-line";
import { cn } from "@/lib/cn";
import { capturedDateText } from "@/lib/dates";
import { keyExists, useLanguage, useT } from "@/lib/i18n/i18n";
import { thumbnailUrl } from "@/lib/media-sources";
import { qualityKey } from "@/lib/quality";
import { sceneLabels, smartLabelName } from "@/lib/scene-labels";
import type { MediaItem } from "@/types/records";
import { useItemFaces } from "../hooks/use-item-faces";
import { peopleText } from "../people-text";
import { formatCoordinate } from "@/lib/i18n/locale-format";
import { readablePath } from "@/lib/paths";

export interface DetailsPanelProps {
  selected: MediaItem | null;
  advancedTools: boolean;
  userTags: [number, string][];
  tagDraft: string;
  setTagDraft: (text: string) => void;
  addTagInputRef: Ref<HTMLInputElement>;
  onIdentifyPlaces: () => void;
  onAddTag: () => void;
  onRemoveTag: (rowId: number) => void;
  onOpenLightbox: () => void;
  // Labels the item's scenes; resolves to why that failed, or null.
  onFindSimilar: (mediaId: number) => Promise<string | null>;
  nearbyItems: MediaItem[];
  onSelectNearby: (item: MediaItem) => void;
  onViewAllNearby: () => void;
  onCaptureKindChange?: (kind: string) => Promise<void>;
  onProtectedToggle: (id: number, value: boolean) => void;
  onFocusTagField: () => void;
}

const kTagColours = ["bg-[#ffe7d8]", "bg-[#e4f4ef]", "bg-[#efe8fd]", "bg-[#fdf1d6]", "bg-[#e6f0fb]"];
const dash = "—";

function Row({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="flex flex-col gap-0.5">
      <dt className="text-xs font-medium uppercase tracking-wide text-sorvi-muted">{label}</dt>
      <dd className="text-sm">{children}</dd>
    </div>
  );
}

const finite = (value: number | null | undefined): value is number => typeof value === "number" && Number.isFinite(value);

// The selected item's details beside the library grid: what, when, where, who, and
// its tags, with the way into the full viewer.
export function DetailsPanel(props: DetailsPanelProps) {
  const t = useT();
  const language = useLanguage();
  const { selected: item } = props;
  const faces = useItemFaces(item?.id ?? null);
  const [menuOpen, setMenuOpen] = useState(false);
  const [savingKind, setSavingKind] = useState(false);
  // The last scene-label run: whose it was, whether it still runs, why it failed.
  const [labelRun, setLabelRun] = useState<{ id: number; busy: boolean; failure: string | null } | null>(null);

  if (!item) {
    return (
      <aside className="sorvi-panel flex flex-col gap-2 p-5 text-sm" aria-label={t("details.emptyPickPhoto")}>
        <p>{t("details.selectHint")}</p>
        <p className="text-sorvi-muted">{t("details.emptyPickPhoto")}</p>
      </aside>
    );
  }

  const labelling = labelRun?.id === item.id && labelRun.busy;
  const findSimilar = () => {
    const id = item.id;
    setLabelRun({ id, busy: true, failure: null });
    void props.onFindSimilar(id).then((failure) => setLabelRun((run) => (run?.id === id ? { id, busy: false, failure } : run)));
  };

  const src = thumbnailUrl(item);
  const place = [item.placeCity, item.placeCountry].filter((p) => p && p.trim() !== "").join(", ");
  const hasGps = finite(item.gpsLat) && finite(item.gpsLon);
  const firstLabel = sceneLabels(item.sceneTags)[0]?.label;
  const quality = qualityKey(item.blurScore);
  const favourite = Boolean(item.isProtected);
  const isMedia = item.mediaType === "photo" || item.mediaType === "video";
  const changeKind = props.onCaptureKindChange;

  return (
    <aside className="sorvi-panel flex flex-col gap-4 p-5" aria-label={readablePath(item.fileName)}>
      <button type="button" onClick={props.onOpenLightbox} aria-label={t("details.openPreviewMenu")} className="grid aspect-[4/3] place-items-center overflow-hidden rounded-2xl bg-sorvi-elevated">
        {src ? <img src={src} alt={readablePath(item.fileName)} className="size-full object-cover" /> : <span className="flex flex-col items-center gap-1 text-xs text-sorvi-muted"><ImageIcon className="size-6" aria-hidden />{t("details.previewUnavailable")}</span>}
      </button>
      <h2 className="truncate font-serif text-lg" title={readablePath(item.fileName)}>
        <PathText path={item.fileName} />
      </h2>
      <dl className="flex flex-col gap-3">
        <Row label={t("details.dateTaken")}>{capturedDateText(item.capturedAt, language) ?? dash}</Row>
        <Row label={t("details.placeField")}>
          {place !== "" ? (
            place
          ) : hasGps ? (
            <span className="flex flex-col items-start gap-1">
              <span className="text-xs text-sorvi-muted">{t("details.placeMissingBody")}</span>
              <button type="button" onClick={props.onIdentifyPlaces} className="text-xs font-semibold text-sorvi-accent-strong">
                {t("details.placeGetNames")}
              </button>
              {props.advancedTools ? (
                <span className="font-mono text-xs">
                  {t("details.placeOnMapCoords", { lat: formatCoordinate(item.gpsLat!), lon: formatCoordinate(item.gpsLon!) })}
                </span>
              ) : null}
            </span>
          ) : (
            dash
          )}
        </Row>
        <Row label={t("details.peopleField")}>{peopleText(faces, t) ?? dash}</Row>
        <Row label={t("details.momentField")}>{firstLabel ? smartLabelName(firstLabel, { exists: keyExists, t }) : dash}</Row>
        <Row label={t("details.typeField")}>{item.mediaType === "video" ? t("details.mediaVideo") : t("details.mediaPhoto")}</Row>
        <Row label={t("details.captureKind")}>
          {changeKind && isMedia ? (
            <CaptureKindSelect
              hideLabel
              label={t("details.captureKind")}
              value={currentCaptureKind(item.captureKind)}
              disabled={savingKind}
              onChange={(kind) => {
                if (kind === currentCaptureKind(item.captureKind)) return;
                setSavingKind(true);
                void changeKind(kind).finally(() => setSavingKind(false));
              }}
            />
          ) : (
            t(`captureKind.${currentCaptureKind(item.captureKind)}`)
          )}
        </Row>
        <Row label={t("details.qualityField")}>{quality ? t(quality) : dash}</Row>
        <Row label={t("details.favorite")}>
          <button
            type="button"
            aria-pressed={favourite}
            onClick={() => props.onProtectedToggle(item.id, !favourite)}
            className={cn("inline-flex items-center gap-1.5 rounded-full border px-3 py-1 text-xs font-semibold", favourite ? "border-[#f2c9b3] bg-[#ffe7d8] text-[#ef623f]" : "border-sorvi-border")}
          >
            <Heart className={cn("size-3.5", favourite && "fill-current")} aria-hidden />
            {favourite ? t("details.favorited") : t("details.markFavorite")}
          </button>
        </Row>
      </dl>

      <section className="flex flex-col gap-2" aria-label={t("details.tagsSection")}>
        <div className="flex items-center justify-between">
          <h3 className="text-sm font-semibold">{t("details.tagsSection")}</h3>
          <button type="button" aria-label={t("details.addTagLink")} onClick={props.onFocusTagField} className="rounded-full border border-sorvi-border p-1">
            <Plus className="size-3.5" aria-hidden />
          </button>
        </div>
        <ul className="flex flex-wrap gap-1.5">
          {props.userTags.map(([rowId, value], index) => (
            <li key={rowId} className={cn("flex items-center gap-1 rounded-full px-2.5 py-1 text-xs", kTagColours[index % kTagColours.length])}>
              {value}
              <button type="button" aria-label={`${t("lightbox.remove")} ${value}`} onClick={() => props.onRemoveTag(rowId)} className="rounded-full px-0.5 hover:bg-white/60">
                <X className="size-3" aria-hidden />
              </button>
            </li>
          ))}
        </ul>
        <input
          ref={props.addTagInputRef}
          type="text"
          value={props.tagDraft}
          placeholder={t("details.addTagPlaceholder")}
          aria-label={t("details.addTagPlaceholder")}
          onChange={(event) => props.setTagDraft(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === "Enter") props.onAddTag();
          }}
          className="rounded-xl border border-sorvi-border bg-white px-3 py-1.5 text-sm"
        />
        <button type="button" onClick={props.onFocusTagField} className="self-start text-xs font-semibold text-sorvi-accent-strong">
          {t("details.addTagLink")}
        </button>
      </section>

      <div className="relative flex flex-wrap items-center gap-2">
        <button type="button" onClick={props.onOpenLightbox} className="sorvi-cta rounded-full px-4 py-1.5 text-sm font-semibold">
          {t("details.keep")}
        </button>
        <button type="button" aria-label={t("people.moreActions")} aria-expanded={menuOpen} onClick={() => setMenuOpen((o) => !o)} className="rounded-full border border-sorvi-border p-1.5">
          <MoreHorizontal className="size-4" aria-hidden />
        </button>
        {menuOpen ? (
          <div role="menu" className="absolute start-0 top-full z-10 mt-1 flex flex-col rounded-xl border border-sorvi-border bg-white py-1 text-sm shadow-lg">
            <button type="button" role="menuitem" onClick={() => { setMenuOpen(false); props.onOpenLightbox(); }} className="px-3 py-1.5 text-start hover:bg-sorvi-elevated">
              {t("details.openPreviewMenu")}
            </button>
            <button type="button" role="menuitem" disabled={labelling} onClick={() => { setMenuOpen(false); findSimilar(); }} className="px-3 py-1.5 text-start hover:bg-sorvi-elevated">
              {t("details.runAiLabels")}
            </button>
          </div>
        ) : null}
        <button type="button" disabled={labelling} onClick={findSimilar} className="text-sm font-semibold text-sorvi-accent-strong disabled:opacity-50">
          {t("details.findSimilar")}
        </button>
      </div>
      <StatusLine text={labelRun?.id === item.id ? labelRun.failure : null} tone="error" />

      <section className="flex flex-col gap-2" aria-label={t("details.nearbyMomentsTitle")}>
        <div className="flex items-center justify-between">
          <h3 className="text-sm font-semibold">{t("details.nearbyMomentsTitle")}</h3>
          <button type="button" onClick={props.onViewAllNearby} className="text-xs font-semibold text-sorvi-accent-strong">
            {t("details.viewAllLink")}
          </button>
        </div>
        <div className="grid grid-cols-3 gap-2">
          {props.nearbyItems.slice(0, 3).map((near) => {
            const nearSrc = thumbnailUrl(near);
            return (
              <button key={near.id} type="button" aria-label={readablePath(near.fileName)} onClick={() => props.onSelectNearby(near)} className="grid aspect-square place-items-center overflow-hidden rounded-xl bg-sorvi-elevated">
                {nearSrc ? <img src={nearSrc} alt="" className="size-full object-cover" /> : <ImageIcon className="size-4 text-sorvi-muted" aria-hidden />}
              </button>
            );
          })}
        </div>
      </section>
    </aside>
  );
}
