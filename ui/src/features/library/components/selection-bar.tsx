import { useId, useState } from "react";
import { kCaptureKinds } from "@/components/capture-kind-select";
import { useT } from "@/lib/i18n/i18n";
import { formatNumber } from "@/lib/i18n/locale-format";

interface SelectionBarProps {
  count: number;
  onExport: () => void;
  onTag: (value: string) => Promise<boolean>;
  onSetKind: (kind: string) => Promise<void>;
  onClear: () => void;
}

// Work on every selected item at once: export, tag, set the capture kind.
export function SelectionBar({ count, onExport, onTag, onSetKind, onClear }: SelectionBarProps) {
  const t = useT();
  const kindId = useId();
  const [tag, setTag] = useState("");
  const [kind, setKind] = useState("camera");
  const [busy, setBusy] = useState(false);
  const run = async (work: () => Promise<unknown>) => {
    setBusy(true);
    try {
      await work();
    } finally {
      setBusy(false);
    }
  };
  const pill = "rounded-full border border-sorvi-border bg-white/80 px-3 py-1.5 text-sm font-semibold disabled:opacity-50";
  return (
    <div role="toolbar" aria-label={t("time.exportSelection")} className="sorvi-glass flex flex-wrap items-center gap-2 rounded-2xl px-3 py-2">
      <button type="button" onClick={onExport} className="sorvi-cta rounded-full px-4 py-1.5 text-sm font-semibold">
        {t("time.exportSelection")} ({formatNumber(count)})
      </button>
      <input
        type="text"
        value={tag}
        onChange={(event) => setTag(event.target.value)}
        placeholder={t("library.batchTagPlaceholder")}
        aria-label={t("library.batchTagPlaceholder")}
        className="rounded-xl border border-sorvi-border bg-white px-3 py-1.5 text-sm"
      />
      <button
        type="button"
        disabled={busy || tag.trim() === ""}
        onClick={() =>
          void run(async () => {
            if (await onTag(tag)) setTag("");
          })
        }
        className={pill}
      >
        {t("library.applyTagBatch")}
      </button>
      <label htmlFor={kindId} className="sr-only">
        {t("library.batchCaptureKindAria")}
      </label>
      <select
        id={kindId}
        value={kind}
        onChange={(event) => setKind(event.target.value)}
        className="rounded-xl border border-sorvi-border bg-white px-3 py-1.5 text-sm"
      >
        {kCaptureKinds.map((k) => (
          <option key={k} value={k}>
            {t(`captureKind.${k}`)}
          </option>
        ))}
      </select>
      <button type="button" disabled={busy} onClick={() => void run(() => onSetKind(kind))} className={pill}>
        {t("library.applyCaptureKindBatch")}
      </button>
      <button type="button" onClick={onClear} className="ms-auto rounded-full border border-sorvi-border bg-white/70 px-3 py-1 text-sm font-semibold text-sorvi-ink">
        {t("exportScreen.clearSelection", { count: formatNumber(count) })}
      </button>
    </div>
  );
}
