import { useEffect, useRef, type RefObject } from "react";
import { PersonNameField } from "@/components/person-name-field";
import { Spinner } from "@/components/spinner";
import { StatusLine } from "@/components/status-line";
import { cn } from "@/lib/cn";
import { useT } from "@/lib/i18n/i18n";
import { assetUrl } from "@/platform";
import type { FaceModelsStatus, MediaItem, PersonSummary } from "@/types/records";
import { boxColour, type NumberedFace } from "../face-figures";
import type { FaceTagging } from "../hooks/use-face-tagging";

interface FacesSectionProps {
  item: MediaItem;
  faces: NumberedFace[];
  tagging: FaceTagging;
  people: PersonSummary[];
  advanced: boolean;
  models: FaceModelsStatus | null;
  videoRef: RefObject<HTMLVideoElement | null>;
}

// Face tagging in the viewer's side panel: detect faces on the photo (or on the video's
// current frame), list them, and name the chosen one.
export function FacesSection({ item, faces, tagging, people, advanced, models, videoRef }: FacesSectionProps) {
  const t = useT();
  const video = item.mediaType === "video";
  const nameRef = useRef<HTMLInputElement>(null);
  const selected = tagging.selected;
  const named = selected !== null && selected.personId !== null;

  // A chosen face puts the focus in the name field, its name selected when it has one.
  const selectedId = selected?.id ?? null;
  useEffect(() => {
    if (selectedId === null) return;
    const field = nameRef.current;
    field?.focus();
    if (named) field?.select();
  }, [selectedId, named]);

  return (
    <section className="flex flex-col gap-2" aria-label={t("lightbox.faceTagging")}>
      <h3 className="text-sm font-semibold">{t("lightbox.faceTagging")}</h3>
      <p className="text-xs text-sorvi-muted">{video ? t("lightbox.faceTaggingVideo") : t("lightbox.faceTaggingPhoto")}</p>
      {video ? <p className="text-xs text-sorvi-muted">{t("lightbox.videoFacePauseDetectHint")}</p> : null}
      {advanced && models ? (
        <p className="text-xs text-[#5f6875]" data-testid="face-models">
          {t("lightbox.detector")}: {models.yunet ? t("lightbox.ready") : t("lightbox.missing")} · {t("lightbox.recognizer")}:{" "}
          {models.recognizer ? t("lightbox.ready") : t("lightbox.missing")}
        </p>
      ) : null}
      <button
        type="button"
        disabled={tagging.busy}
        onClick={() => void tagging.detect(videoRef.current)}
        className="sorvi-cta flex items-center justify-center gap-2 self-start rounded-xl px-3 py-2 text-sm font-semibold disabled:opacity-60"
      >
        {tagging.busy ? <Spinner /> : null}
        {t("lightbox.detectFaces")}
      </button>
      <StatusLine text={tagging.status} />
      <h4 className="text-xs font-semibold text-sorvi-muted">{t("lightbox.facesSection", { count: faces.length })}</h4>
      {faces.length > 0 ? (
        <ul className="flex flex-col gap-1">
          {faces.map(({ face, n }) => {
            const preview = assetUrl(face.facePreviewPath);
            return (
              <li key={face.id}>
                <button
                  type="button"
                  aria-pressed={face.id === selectedId}
                  onClick={() => tagging.select(face)}
                  className={cn("flex w-full items-center gap-2 rounded-xl px-2 py-1.5 text-start text-sm", face.id === selectedId ? "bg-[#ffe7d8]" : "hover:bg-sorvi-elevated")}
                >
                  <span className="size-2.5 shrink-0 rounded-full" style={{ backgroundColor: boxColour(n) }} aria-hidden />
                  {preview ? <img src={preview} alt="" className="size-8 rounded-lg object-cover" /> : null}
                  <span className="font-medium">{t("lightbox.faceSlot", { n })}</span>
                  <span className="truncate text-sorvi-muted">{face.personName ?? t("lightbox.unnamed")}</span>
                  {advanced && face.matchConfidence !== null ? (
                    <span className="text-xs text-sorvi-muted">({t("lightbox.matchPct", { pct: Math.round(face.matchConfidence * 100) })})</span>
                  ) : null}
                </button>
              </li>
            );
          })}
        </ul>
      ) : null}
      {selected ? (
        <div className="flex flex-col gap-2 rounded-2xl bg-sorvi-elevated p-3">
          <h4 className="text-sm font-semibold">{named ? t("lightbox.changeAssignmentTitle") : t("lightbox.nameThisPerson")}</h4>
          <p className="text-xs text-sorvi-muted">{named ? t("lightbox.changeAssignmentHint") : t("lightbox.nameHint")}</p>
          <div className="flex items-center gap-2">
            <PersonNameField
              className="flex-1"
              label={t("lightbox.namePlaceholder")}
              value={tagging.name}
              onChange={tagging.setName}
              people={people}
              onSubmit={() => void tagging.save()}
              inputRef={nameRef}
            />
            <button
              type="button"
              disabled={tagging.busy || tagging.name.trim() === ""}
              onClick={() => void tagging.save()}
              className="rounded-xl border border-sorvi-border bg-white px-3 py-2 text-sm font-semibold disabled:opacity-50"
            >
              {named ? t("lightbox.updateAssignment") : t("lightbox.save")}
            </button>
          </div>
          {named ? (
            <button type="button" disabled={tagging.busy} onClick={() => void tagging.clear()} className="self-start text-xs font-semibold text-sorvi-error hover:underline disabled:opacity-50">
              {t("lightbox.clearAssigned")}
            </button>
          ) : null}
        </div>
      ) : (
        <p className="text-xs text-sorvi-muted">{video ? t("lightbox.clickFaceVideo") : t("lightbox.clickFacePhoto")}</p>
      )}
    </section>
  );
}
