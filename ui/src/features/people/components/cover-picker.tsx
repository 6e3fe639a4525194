import { useEffect, useState } from "react";
import { ModalDialog } from "@/components/modal-dialog";
import { Spinner } from "@/components/spinner";
import { errorText } from "@/lib/error-text";
import { useT } from "@/lib/i18n/i18n";
import { thumbnailUrl } from "@/lib/media-sources";
import { alertText, core } from "@/platform";
import type { MediaItem } from "@/types/records";

interface CoverPickerProps {
  personId: number;
  onClose: () => void;
  // After a cover was stored.
  onSaved: () => void;
}

// Choosing the photo a person's card shows, among the photos that hold their face.
export function CoverPicker({ personId, onClose, onSaved }: CoverPickerProps) {
  const t = useT();
  const [media, setMedia] = useState<MediaItem[] | null>(null);
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    let current = true;
    core
      .getMediaFiltered({ offset: 0, limit: 400, sortBy: "captured_at", ascending: false, filter: { personId } })
      .catch(() => [] as MediaItem[])
      .then((items) => current && setMedia(items));
    return () => {
      current = false;
    };
  }, [personId]);

  const choose = async (mediaItemId: number | null) => {
    setSaving(true);
    try {
      await core.faceSetPersonCover(personId, mediaItemId);
      onSaved();
      onClose();
    } catch (error) {
      void alertText(errorText(error));
    } finally {
      setSaving(false);
    }
  };

  return (
    <ModalDialog label={t("people.coverPickerTitle")} closeLabel={t("people.coverPickerClose")} onClose={onClose} className="w-full max-w-3xl gap-4">
      <header className="pe-10">
        <h2 className="font-serif text-2xl">{t("people.coverPickerTitle")}</h2>
        <p className="text-sm text-sorvi-muted">{t("people.coverPickerHint")}</p>
      </header>
      {media === null ? (
        <Spinner className="size-6" />
      ) : media.length === 0 ? (
        <p className="text-sm text-sorvi-muted">{t("people.coverPickerEmpty")}</p>
      ) : (
        <ul className="grid grid-cols-4 gap-2 sm:grid-cols-6">
          {media.map((item) => {
            const src = thumbnailUrl(item);
            return (
              <li key={item.id}>
                <button
                  type="button"
                  disabled={saving}
                  aria-label={item.fileName}
                  onClick={() => void choose(item.id)}
                  className="block aspect-square w-full overflow-hidden rounded-xl bg-sorvi-elevated hover:ring-2 hover:ring-[#ef623f] disabled:opacity-60"
                >
                  {src ? <img src={src} alt="" loading="lazy" className="size-full object-cover" /> : null}
                </button>
              </li>
            );
          })}
        </ul>
      )}
      <div className="flex justify-end gap-2">
        <button type="button" disabled={saving} onClick={() => void choose(null)} className="rounded-2xl border border-sorvi-border bg-white px-3 py-2 text-sm font-semibold disabled:opacity-60">
          {t("people.coverPickerReset")}
        </button>
      </div>
    </ModalDialog>
  );
}
