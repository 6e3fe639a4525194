import { PathText } from "@/components/path-text";
import { ProgressBar } from "@/components/progress-bar";
import { enrichmentEstimateSecs, enrichmentWaitText, remainingTimeText } from "@/lib/format";
import { keyExists, useT, type TFunction } from "@/lib/i18n/i18n";
import { isolatedPath } from "@/lib/paths";
import { useAppStore } from "@/store/app-store";
import type { ScanProgress } from "@/types/records";
import { formatDecimal, formatNumber } from "@/lib/i18n/locale-format";

interface BannerLine {
  text: string;
  // Beside the text, muted: a file's path, or a status in the chosen language.
  path: string | null;
  status?: string;
  percent: number | null;
  note: string;
}

function scanLine(scan: ScanProgress, t: TFunction): BannerLine {
  const note = t("scan.chillCopy");
  if (scan.total === 0) return { text: scan.currentPath ? isolatedPath(scan.currentPath) : t("scan.startingScan"), path: null, percent: null, note };
  const values = { done: formatNumber(scan.done), total: formatNumber(scan.total) };
  const pace = scan.itemsPerSec ?? 0;
  // The core's speed counts the files it read: while it has read none, the files so
  // far were unchanged and only checked, which is no speed to show.
  if (pace <= 0) {
    return { text: t("scan.checking", values), path: scan.currentPath || null, percent: Math.min(100, (scan.done / scan.total) * 100), note };
  }
  const speed = t("scan.itemsPerSec", { value: formatDecimal(pace, pace >= 100 ? 0 : 1) });
  const eta = remainingTimeText(scan.done, scan.total, scan.itemsPerSec, t);
  return {
    text: eta ? t("scan.scanningEta", { ...values, speed, eta }) : t("scan.scanning", { ...values, speed }),
    path: scan.currentPath || null,
    percent: Math.min(100, (scan.done / scan.total) * 100),
    note,
  };
}

// What the job is doing: a status the core names by its code, in the chosen language
// (counting the job's items), else the core's text, a file's path. Only a path is set
// left to right: a status in Arabic reads right to left like the line around it.
interface JobCurrent {
  text: string;
  isPath: boolean;
}

function jobCurrent(job: ScanProgress, t: TFunction): JobCurrent | null {
  const key = `coreStatus.${job.code ?? ""}`;
  if (job.code && keyExists(key)) return { text: t(key, { count: job.total }), isPath: false };
  return job.currentPath ? { text: job.currentPath, isPath: true } : null;
}

const inSentence = (current: JobCurrent) => (current.isPath ? isolatedPath(current.text) : current.text);

function enrichmentLine(job: ScanProgress, t: TFunction): BannerLine {
  const note = enrichmentWaitText(enrichmentEstimateSecs(job.done, job.total, job.itemsPerSec), t);
  const current = jobCurrent(job, t);
  if (job.total === 0) return { text: current ? inSentence(current) : t("enrich.startingWorker"), path: null, percent: null, note };
  if (job.done === 0) {
    const hint = current ? ` — ${inSentence(current)}` : "";
    return { text: t("enrich.statusStart", { total: formatNumber(job.total), hint }), path: null, percent: null, note };
  }
  const speed = t("enrich.itemsPerSec", { value: formatDecimal(job.itemsPerSec ?? 0, 2) });
  const eta = remainingTimeText(job.done, job.total, job.itemsPerSec, t);
  const values = { done: formatNumber(job.done), total: formatNumber(job.total), speed, eta };
  return {
    text: eta ? t("enrich.statusEta", values) : t("enrich.status", values),
    path: current?.isPath ? current.text : null,
    status: current && !current.isPath ? current.text : undefined,
    percent: job.done >= job.total ? 100 : (job.done / job.total) * 100,
    note,
  };
}

// The running job's progress at the bottom of the main area; a scan shows before an
// enrichment.
export function JobBanner() {
  const t = useT();
  const scan = useAppStore((s) => s.scan);
  const enrichment = useAppStore((s) => s.enrichment);
  const line = scan ? scanLine(scan, t) : enrichment ? enrichmentLine(enrichment, t) : null;
  if (!line) return null;
  return (
    <div role="status" className="sorvi-panel pointer-events-auto flex flex-col gap-2 px-5 py-3">
      <div className="flex min-w-0 items-baseline gap-3 text-sm">
        <span className="shrink-0 font-semibold">{line.text}</span>
        {line.path ? <PathText path={line.path} className="truncate text-xs text-sorvi-muted" /> : null}
        {line.status ? <span className="truncate text-xs text-sorvi-muted">{line.status}</span> : null}
      </div>
      <ProgressBar percent={line.percent} label={line.text} />
      <p className="text-xs text-sorvi-muted">{line.note}</p>
    </div>
  );
}
