import { useState } from "react";
import { CaptureKindSelect, currentCaptureKind } from "@/components/capture-kind-select";
import { StatusLine } from "@/components/status-line";
import { errorText } from "@/lib/error-text";
import { useT } from "@/lib/i18n/i18n";
import { core } from "@/platform";
import type { MediaItem } from "@/types/records";

// What kind of capture the item is; a change is saved at once and the updated item
// goes back to the shell, which may find it no longer belongs to the list.
export function CaptureKindSection({ item, onUpdated }: { item: MediaItem; onUpdated: (item: MediaItem) => void }) {
  const t = useT();
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const current = currentCaptureKind(item.captureKind);
  const change = async (kind: string) => {
    if (kind === current) return;
    setSaving(true);
    setError(null);
    try {
      onUpdated(await core.setMediaCaptureKind(item.id, kind));
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setSaving(false);
    }
  };
  return (
    <section className="flex flex-col gap-1">
      <CaptureKindSelect label={t("details.captureKind")} value={current} disabled={saving} onChange={(kind) => void change(kind)} />
      <StatusLine text={error} tone="error" />
    </section>
  );
}
