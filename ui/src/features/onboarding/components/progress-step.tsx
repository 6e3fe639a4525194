import { CheckCircle2 } from "lucide-react";
import { ProgressBar } from "@/components/progress-bar";
import { Spinner } from "@/components/spinner";
import { useT } from "@/lib/i18n/i18n";
import { thumbnailUrl } from "@/lib/media-sources";
import { useAppStore } from "@/store/app-store";
import type { MediaItem, ScanDone } from "@/types/records";

const kPreviewCount = 8;

interface ProgressStepProps {
  previewItems: MediaItem[];
  // The scan that ended while the guide was open, if one did.
  finishedScan: ScanDone | null;
}

// The first scan's progress, what it found once it ended (or a hint when nothing
// runs), and the first items found.
export function ProgressStep({ previewItems, finishedScan }: ProgressStepProps) {
  const t = useT();
  const scan = useAppStore((s) => s.scan);
  const jobRunning = useAppStore((s) => s.scan !== null || s.enrichment !== null);
  const counted = scan !== null && scan.total > 0;
  // A preview shows pictures: files without one (not read yet, or unreadable) are left
  // out rather than shown as empty tiles.
  const previews = previewItems
    .map((item) => ({ item, src: thumbnailUrl(item) }))
    .filter((preview): preview is { item: MediaItem; src: string } => preview.src !== null)
    .slice(0, kPreviewCount);
  const percent = counted ? Math.min(100, Math.round((scan.done / scan.total) * 100)) : 0;
  return (
    <div className="flex flex-col gap-4">
      {jobRunning ? (
        <div className="flex flex-col gap-2 rounded-2xl bg-white/60 p-4">
          <div className="flex items-center gap-2 font-semibold">
            <Spinner />
            {t("onboarding.scanningTitle")}
          </div>
          <p className="text-sm text-sorvi-muted">{t("onboarding.scanningBody")}</p>
          <ProgressBar percent={percent} label={t("onboarding.scanningTitle")} />
          <p className="text-xs text-sorvi-muted">
            {counted ? t("onboarding.scanProgressCounts", { done: scan.done, count: scan.total }) : t("onboarding.scanStarting")}
          </p>
        </div>
      ) : finishedScan ? (
        <div role="status" className="flex flex-col gap-1 rounded-2xl bg-white/60 p-4">
          <div className="flex items-center gap-2 font-semibold">
            <CheckCircle2 className="size-5 text-sorvi-accent-strong" aria-hidden />
            {t("onboarding.scanDoneTitle")}
          </div>
          {/* A file that could not be read is in the library too, without a preview: the
              library's count holds it, so this one does. */}
          <p className="text-sm text-sorvi-muted">{t("onboarding.scanDoneBody", { count: finishedScan.indexedOk + finishedScan.indexedFailed })}</p>
          {finishedScan.indexedFailed > 0 ? (
            <p className="text-sm text-sorvi-error">{t("onboarding.scanDoneFailed", { count: finishedScan.indexedFailed })}</p>
          ) : null}
        </div>
      ) : (
        <p className="rounded-2xl bg-white/60 p-4 text-sm">{t("onboarding.scanIdleHint")}</p>
      )}
      {previews.length > 0 ? (
        <ul className="flex flex-wrap gap-2" aria-label={t("onboarding.stepProgressTitle")}>
          {previews.map(({ item, src }) => (
            <li key={item.id} className="grid size-16 place-items-center overflow-hidden rounded-xl bg-white/70">
              <img src={src} alt={item.fileName} className="size-full object-cover" />
            </li>
          ))}
        </ul>
      ) : null}
    </div>
  );
}
