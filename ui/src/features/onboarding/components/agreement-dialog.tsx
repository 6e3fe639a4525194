import { useState } from "react";
import { OverlayLayer } from "@/components/overlay-layer";
import { useT } from "@/lib/i18n/i18n";

interface AgreementDialogProps {
  onAccept: () => Promise<void>;
}

// The agreement every first run must accept. It has one button and no other way out.
export function AgreementDialog({ onAccept }: AgreementDialogProps) {
  const t = useT();
  const [busy, setBusy] = useState(false);
  return (
    <OverlayLayer level="dialog" label={t("eula.title")} className="bg-black/50">
      <div className="sorvi-panel flex max-w-lg flex-col gap-4 p-8">
        <h2 className="font-serif text-2xl">{t("eula.title")}</h2>
        <p className="text-sm leading-relaxed">{t("eula.body1")}</p>
        <p className="text-sm leading-relaxed">{t("eula.body2")}</p>
        <button
          type="button"
          disabled={busy}
          onClick={() => {
            setBusy(true);
            void onAccept().finally(() => setBusy(false));
          }}
          className="sorvi-cta self-end rounded-full px-6 py-2.5 text-sm font-semibold disabled:opacity-60"
        >
          {t("eula.accept")}
        </button>
      </div>
    </OverlayLayer>
  );
}
