import { LoaderCircle } from "lucide-react";
import { ProgressBar } from "@/components/progress-bar";
import { useT } from "@/lib/i18n/i18n";
import { useShellStore } from "./shell-store";
import { formatNumber } from "@/lib/i18n/locale-format";

// Shown while the on-device AI is being prepared (runtime and model downloads).
export function AiBar() {
  const t = useT();
  const running = useShellStore((s) => s.aiStatus?.running ?? false);
  const download = useShellStore((s) => s.downloadProgress);
  if (!running) return null;
  const total = download?.bytesTotal ?? null;
  const known = download !== null && total !== null && total > 0;
  const preparing = t("aiPrefetch.preparing");
  return (
    <div role="status" className="sorvi-glass sorvi-glass-floating pointer-events-auto flex flex-col gap-2 rounded-2xl px-4 py-2">
      <div className="flex items-center gap-2 text-sm">
        <LoaderCircle className="size-4 animate-spin text-sorvi-accent" aria-hidden />
        <span>{preparing}</span>
        {download ? (
          <span className="text-sorvi-muted">
            {download.label}
            {known ? ` · ${formatNumber(Math.round((download.bytesDone / total) * 100))}%` : ""}
          </span>
        ) : null}
      </div>
      <ProgressBar percent={known ? Math.min(100, (download.bytesDone / total) * 100) : null} label={preparing} />
    </div>
  );
}
