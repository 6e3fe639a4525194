import { Minus, Plus, RotateCcw } from "lucide-react";
import type { ReactNode } from "react";
import { useT } from "@/lib/i18n/i18n";

// The flat map's zoom column at its bottom right: in, out, and back to the pins' frame.
export function FlatZoomButtons({ onZoomIn, onZoomOut, onReset }: { onZoomIn: () => void; onZoomOut: () => void; onReset: () => void }) {
  const t = useT();
  return (
    <div className="absolute bottom-3 right-3 flex flex-col gap-2">
      <RoundButton label={t("placesExplorer.zoomIn")} onClick={onZoomIn}>
        <Plus className="size-4" aria-hidden />
      </RoundButton>
      <RoundButton label={t("placesExplorer.zoomOut")} onClick={onZoomOut}>
        <Minus className="size-4" aria-hidden />
      </RoundButton>
      <RoundButton label={t("placesExplorer.resetView")} onClick={onReset}>
        <RotateCcw className="size-4" aria-hidden />
      </RoundButton>
    </div>
  );
}

function RoundButton({ label, onClick, children }: { label: string; onClick: () => void; children: ReactNode }) {
  return (
    <button
      type="button"
      aria-label={label}
      title={label}
      onClick={onClick}
      className="flex size-9 items-center justify-center rounded-full border border-sorvi-border bg-white/90 text-sorvi-ink shadow hover:bg-sorvi-elevated"
    >
      {children}
    </button>
  );
}
