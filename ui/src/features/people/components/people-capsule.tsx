import { UserRound } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { ModalDialog } from "@/components/modal-dialog";
import { PersonNameField } from "@/components/person-name-field";
import { cn } from "@/lib/cn";
import { errorText } from "@/lib/error-text";
import { useT } from "@/lib/i18n/i18n";
import { alertText, assetUrl, confirmText, core } from "@/platform";
import type { FaceRecord, MediaItem, PersonSummary, TrombinoscopeRow } from "@/types/records";
import { useCapsuleFaces } from "../hooks/use-capsule-faces";
import { cardCount, isNamed, savedCategory } from "../people-cards";
import { FacePicture } from "./face-picture";
import { SocialCategoryChooser } from "./social-category-chooser";
import { formatNumber } from "@/lib/i18n/locale-format";

const kShownFaces = 120;
const kPictureSide = 320;

export interface PeopleCapsuleProps {
  row: TrombinoscopeRow;
  people: PersonSummary[];
  onClose: () => void;
  onBulkNamed: () => void;
  onFilterByPerson: (personId: number) => void;
  // Opens the viewer over these media at one item; face changes there call back.
  onOpenPhoto: (items: MediaItem[], item: MediaItem, onFacesUpdated: () => void) => void;
  // A viewer opened from here is showing (it takes the keys meanwhile).
  viewerOpen: boolean;
}

// One card up close: name or rename it (a name another person has merges the two),
// name a whole group, and review its faces one at a time.
export function PeopleCapsule({ row, people, onClose, onBulkNamed, onFilterByPerson, onOpenPhoto, viewerOpen }: PeopleCapsuleProps) {
  const t = useT();
  const named = isNamed(row);
  const { faces, loading, media, reload } = useCapsuleFaces(row);
  const [selectedId, setSelectedId] = useState<number | null>(null);
  const [name, setName] = useState(named ? (row.displayName ?? "") : "");
  const [saving, setSaving] = useState(false);
  const fieldRef = useRef<HTMLInputElement>(null);
  const selected = faces.find((face) => face.id === selectedId) ?? null;

  useEffect(() => {
    fieldRef.current?.focus();
  }, []);

  const save = async () => {
    const trimmed = name.trim();
    if (trimmed === "" || saving) return;
    if (named && row.personId !== null && trimmed === (row.displayName ?? "")) {
      onClose();
      return;
    }
    setSaving(true);
    try {
      if (named && row.personId !== null) await core.faceReassignPersonDisplayName(row.personId, trimmed);
      else if (row.faceInstanceIds.length > 0) await core.faceAssignNameBulk(row.faceInstanceIds, trimmed);
      else return;
      onBulkNamed();
      onClose();
    } catch (error) {
      void alertText(errorText(error));
    } finally {
      setSaving(false);
    }
  };

  const title = named ? row.displayName || t("trombinoscope.person") : t("people.unnamedGroup");
  const category = savedCategory(row.socialCategory);
  const badge = named ? (category ? t(`people.category${category[0].toUpperCase()}${category.slice(1)}`) : t("people.capsuleNamedBadge")) : t("people.capsuleReviewBadge");
  const representative: FaceRecord = {
    id: row.representativeFaceId,
    mediaItemId: row.mediaItemId,
    bbox: row.bbox,
    personId: row.personId,
    personName: row.displayName,
    matchConfidence: null,
    facePreviewPath: row.facePreviewPath,
  };
  const shownFace = selected ?? representative;
  const shownItem = selected ? (media?.find((item) => item.id === selected.mediaItemId) ?? null) : null;

  return (
    <ModalDialog label={title} closeLabel={t("trombinoscope.closeBtn")} onClose={onClose} keysActive={!viewerOpen} className="w-full max-w-5xl gap-5">
      <header className="flex flex-wrap items-center gap-3 pe-10">
        <span className="text-xs font-semibold uppercase tracking-[0.18em] text-[#ef623f]">{t("people.capsuleEyebrow")}</span>
        <h2 className="font-serif text-3xl">{title}</h2>
        <span className="text-sm text-sorvi-muted">{cardCount(t, row)}</span>
        <span className="rounded-full bg-[#ffe7d8] px-2.5 py-0.5 text-xs font-semibold text-[#c94f37]">{badge}</span>
      </header>
      <div className="flex flex-col gap-6 lg:flex-row">
        <div className="flex flex-col gap-4">
          <FacePicture
            key={shownFace.id}
            previewPath={shownFace.facePreviewPath}
            thumbnailPath={selected ? (shownItem?.thumbnailPath ?? null) : row.thumbnailPath}
            bbox={shownFace.bbox}
            source={selected ? { width: shownItem?.width, height: shownItem?.height } : { width: row.width, height: row.height }}
            side={kPictureSide}
            alt={title}
          />
          <section className="flex w-[320px] flex-col gap-2" aria-label={t("lightbox.nameThisPerson")}>
            <h3 className="font-semibold">{t("lightbox.nameThisPerson")}</h3>
            <p className="text-xs text-sorvi-muted">{t("lightbox.nameHint")}</p>
            <div className="flex items-center gap-2">
              <PersonNameField
                className="flex-1"
                label={t("lightbox.namePlaceholder")}
                value={name}
                onChange={setName}
                people={people}
                onSubmit={() => void save()}
                inputRef={fieldRef}
              />
              <button type="button" disabled={saving || name.trim() === ""} onClick={() => void save()} className="sorvi-cta rounded-xl px-3 py-2 text-sm font-semibold disabled:opacity-50">
                {saving ? t("trombinoscope.saving") : t("lightbox.save")}
              </button>
            </div>
            <p className="text-xs text-sorvi-muted">
              {cardCount(t, row)}
              {named ? t("trombinoscope.namedSuffix") : t("trombinoscope.notLinkedSuffix")}
            </p>
          </section>
          {named && row.personId !== null ? (
            <>
              <SocialCategoryChooser personId={row.personId} category={row.socialCategory} onSaved={onBulkNamed} />
              <button
                type="button"
                onClick={() => {
                  onFilterByPerson(row.personId as number);
                  onClose();
                }}
                className="self-start rounded-2xl border border-sorvi-border bg-white px-3 py-2 text-sm font-semibold"
              >
                {t("trombinoscope.openInLibrary")}
              </button>
            </>
          ) : null}
        </div>
        <div className="flex min-w-0 flex-1 flex-col gap-4">
          <FaceGrid faces={faces} loading={loading} selectedId={selected?.id ?? null} onSelect={setSelectedId} />
          {selected ? (
            <SelectedFace
              key={selected.id}
              face={selected}
              row={row}
              people={people}
              media={media}
              onChanged={async (reloadFaces) => {
                if (reloadFaces) {
                  await reload();
                }
                onBulkNamed();
              }}
              onOpenPhoto={(items, item) => onOpenPhoto(items, item, () => void reload().then(onBulkNamed))}
            />
          ) : (
            <p className="text-sm text-sorvi-muted">{t("people.selectFace")}</p>
          )}
        </div>
      </div>
    </ModalDialog>
  );
}

function FaceGrid({ faces, loading, selectedId, onSelect }: { faces: FaceRecord[]; loading: boolean; selectedId: number | null; onSelect: (id: number) => void }) {
  const t = useT();
  return (
    <section className="flex flex-col gap-2" aria-label={t("people.groupFacesTitle")}>
      <h3 className="font-semibold">
        {t("people.groupFacesTitle")} <span className="text-sorvi-muted">({loading ? t("people.loadingFaces") : formatNumber(faces.length)})</span>
      </h3>
      {!loading && faces.length === 0 ? (
        <p className="text-sm text-sorvi-muted">{t("people.noFacesInGroup")}</p>
      ) : (
        <ul className="grid max-h-72 grid-cols-8 gap-1.5 overflow-y-auto">
          {faces.slice(0, kShownFaces).map((face) => {
            const src = assetUrl(face.facePreviewPath);
            return (
              <li key={face.id} className="relative">
                <button
                  type="button"
                  title={t("people.selectFace")}
                  aria-label={`${t("people.selectFace")} ${face.id}`}
                  aria-pressed={face.id === selectedId}
                  onClick={() => onSelect(face.id)}
                  className={cn("grid aspect-square w-full place-items-center overflow-hidden rounded-xl bg-sorvi-elevated", face.id === selectedId && "ring-2 ring-[#ef623f]")}
                >
                  {src ? <img src={src} alt="" loading="lazy" className="size-full object-cover" /> : <span className="text-sorvi-muted">-</span>}
                </button>
                {face.personId !== null ? <span className="pointer-events-none absolute end-1 top-1 size-2 rounded-full bg-[#47b39d]" aria-hidden /> : null}
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}

interface SelectedFaceProps {
  face: FaceRecord;
  row: TrombinoscopeRow;
  people: PersonSummary[];
  media: MediaItem[] | null;
  // After a change: reload the capsule's faces (all but the cover) and the people.
  onChanged: (reloadFaces: boolean) => Promise<void>;
  onOpenPhoto: (items: MediaItem[], item: MediaItem) => void;
}

function SelectedFace({ face, row, people, media, onChanged, onOpenPhoto }: SelectedFaceProps) {
  const t = useT();
  const [busy, setBusy] = useState(false);
  const [newName, setNewName] = useState("");
  const named = isNamed(row);
  const item = media?.find((m) => m.id === face.mediaItemId) ?? null;

  const run = async (work: () => Promise<unknown>, reloadFaces = true) => {
    setBusy(true);
    try {
      await work();
      await onChanged(reloadFaces);
    } catch (error) {
      void alertText(errorText(error));
    } finally {
      setBusy(false);
    }
  };

  const remove = async () => {
    if (!(await confirmText(t("people.confirmDeleteFaceDetection")))) return;
    await run(() => core.faceDeleteFaceInstances([face.id]));
  };

  const addPerson = async () => {
    const trimmed = newName.trim();
    if (trimmed === "") return;
    await run(() => core.faceAssignName(face.id, trimmed));
    setNewName("");
  };

  const button = "rounded-xl border border-sorvi-border bg-white px-3 py-1.5 text-sm disabled:opacity-50";
  return (
    <section className="flex flex-col gap-3 rounded-2xl bg-white/70 p-4" aria-label={t("people.selectedFace")}>
      <div className="flex items-center gap-3">
        {assetUrl(face.facePreviewPath) ? (
          <img src={assetUrl(face.facePreviewPath) ?? undefined} alt="" className="size-12 rounded-xl object-cover" />
        ) : (
          <UserRound className="size-12 rounded-xl bg-sorvi-elevated p-2 text-sorvi-muted" aria-hidden />
        )}
        <h3 className="font-semibold">{t("people.selectedFace")}</h3>
        {named && media !== null ? (
          <button type="button" disabled={!item} onClick={() => item && media && onOpenPhoto(media, item)} className={button}>
            {t("people.openPhoto")}
          </button>
        ) : null}
      </div>
      <div className="flex flex-wrap items-center gap-2">
        <select
          aria-label={t("trombinoscope.person")}
          value={face.personId ?? ""}
          disabled={busy}
          onChange={(event) => {
            const value = event.target.value === "" ? null : Number(event.target.value);
            void run(() => core.faceSetAssignment(face.id, value));
          }}
          className="rounded-xl border border-sorvi-border bg-white px-2 py-1.5 text-sm"
        >
          <option value="">{t("people.unassigned")}</option>
          {people.map((person) => (
            <option key={person.id} value={person.id}>
              {person.displayName}
            </option>
          ))}
        </select>
        <button type="button" disabled={busy || face.personId === null} title={t("people.clearAssignment")} onClick={() => void run(() => core.faceSetAssignment(face.id, null))} className={button}>
          {t("people.unassignFace")}
        </button>
        <button type="button" disabled={busy} title={t("people.deleteDetection")} onClick={() => void remove()} className={button}>
          {t("people.delete")}
        </button>
        {named && row.personId !== null ? (
          <button
            type="button"
            disabled={busy}
            title={t("people.setAsCover")}
            onClick={() => void run(() => core.faceSetPersonCover(row.personId as number, face.mediaItemId), false)}
            className={button}
          >
            {t("people.coverPhoto")}
          </button>
        ) : null}
      </div>
      <div className="flex items-center gap-2">
        <input
          type="text"
          aria-label={t("people.newPersonNamePlaceholder")}
          placeholder={t("people.newPersonNamePlaceholder")}
          value={newName}
          disabled={busy}
          onChange={(event) => setNewName(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === "Enter") void addPerson();
          }}
          className="flex-1 rounded-xl border border-sorvi-border bg-white px-3 py-1.5 text-sm"
        />
        <button type="button" disabled={busy || newName.trim() === ""} onClick={() => void addPerson()} className={button}>
          {t("people.assignAsNewPerson")}
        </button>
      </div>
    </section>
  );
}
