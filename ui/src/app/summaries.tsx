import { useState, type ReactNode } from "react";
import { PathText } from "@/components/path-text";
import { errorText } from "@/lib/error-text";
import { useT, type TFunction } from "@/lib/i18n/i18n";
import { isolatedPath } from "@/lib/paths";
import { core } from "@/platform";
import type { EnrichmentDone, ScanDone, UnreadableFiles } from "@/types/records";
import { patchShell, useShellStore } from "./shell-store";

// A folder the scan could not find or reach is named, so that "0 discovered" does not
// read as an empty folder or a lost library, nor a drive that is away as nothing at all.
export function scanSummaryText(summary: ScanDone, t: TFunction): string {
  const missing = [
    ...(summary.missingRoots ?? []).map((path) => ` ${t("scanSummary.missingFolder", { path: isolatedPath(path) })}`),
    ...(summary.outOfReach ?? []).map((path) => ` ${t("scanSummary.folderOutOfReach", { path: isolatedPath(path) })}`),
  ];
  return (
    t("scanSummary.indexed", { count: summary.indexedOk }) +
    (summary.indexedFailed > 0 ? t("scanSummary.failed", { n: summary.indexedFailed }) : "") +
    t("scanSummary.discovered", { count: summary.discovered }) +
    missing.join("")
  );
}

// A run that ended but could not do everything says what failed for how many items
// and why, so that zero faces after a worker that never started does not read as a
// library without faces.
export function enrichmentSummaryText(summary: EnrichmentDone, t: TFunction): string {
  if (!summary.ok) return t("enrichSummary.fail", { err: summary.error || "unknown error" });
  const problems = [
    ["facesFailed", summary.facesFailed, summary.facesFailure],
    ["clipFailed", summary.clipFailed, summary.clipFailure],
    ["placesFailed", summary.placesFailed, summary.placesFailure],
  ] as const;
  const notes = problems
    .filter(([, count]) => (count ?? 0) > 0)
    .map(([key, count, why]) => t(`enrichSummary.${key}`, { count, why: why || "unknown error" }));
  if ((summary.placesOffline ?? 0) > 0) notes.push(t("enrichSummary.placesOffline", { count: summary.placesOffline }));
  const counts = {
    count: summary.mediaTotal || summary.photosTotal || 0,
    faces: summary.facesRan ?? 0,
    clip: summary.clipRan ?? 0,
    places: summary.placesRan ?? 0,
    matched: summary.matchedFaces ?? 0,
  };
  const failed = problems.some(([, count]) => (count ?? 0) > 0);
  return [t(failed ? "enrichSummary.okWithProblems" : "enrichSummary.ok", counts), ...notes].join(" ");
}

function Summary({ text, dismissLabel, onDismiss, children }: { text: string; dismissLabel: string; onDismiss: () => void; children?: ReactNode }) {
  return (
    <div role="status" className="sorvi-glass mx-8 mt-4 flex flex-col gap-2 rounded-2xl px-4 py-2 text-sm">
      <div className="flex items-center justify-between gap-4">
        <span>{text}</span>
        <button type="button" onClick={onDismiss} className="shrink-0 font-semibold text-sorvi-accent-strong">
          {dismissLabel}
        </button>
      </div>
      {children}
    </div>
  );
}

// The first of them are listed, each with the reader's reason.
const kListedUnreadable = 100;

// The files the scan could not read, by name and with why, once asked for: a count
// alone left the user to search the logs for which files lack a preview.
function UnreadableFilesList({ t }: { t: TFunction }) {
  const [shown, setShown] = useState<UnreadableFiles | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const toggle = async () => {
    if (shown) return setShown(null);
    try {
      setShown(await core.listUnreadableFiles(kListedUnreadable));
      setFailure(null);
    } catch (error) {
      setFailure(errorText(error));
    }
  };
  const more = shown ? shown.total - shown.files.length : 0;
  return (
    <div className="flex flex-col gap-1">
      <button type="button" onClick={() => void toggle()} aria-expanded={shown !== null} className="self-start text-xs font-semibold text-sorvi-accent-strong">
        {shown ? t("scanSummary.hideUnreadable") : t("scanSummary.showUnreadable")}
      </button>
      {failure ? <p className="text-xs text-sorvi-muted">{failure}</p> : null}
      {shown ? (
        <ul aria-label={t("scanSummary.unreadableTitle")} className="max-h-48 overflow-y-auto text-xs">
          {shown.files.map((file) => (
            <li key={file.id} className="flex flex-col border-t border-sorvi-border/60 py-1">
              <PathText path={file.filePath} className="truncate font-medium" />
              <span className="text-sorvi-muted">{file.reason}</span>
            </li>
          ))}
          {shown.files.length === 0 ? <li className="py-1 text-sorvi-muted">{t("scanSummary.noneUnreadable")}</li> : null}
          {more > 0 ? <li className="py-1 text-sorvi-muted">{t("scanSummary.unreadableMore", { count: more })}</li> : null}
        </ul>
      ) : null}
    </div>
  );
}

// The outcomes of the last scan and enrichment, until dismissed.
export function Summaries() {
  const t = useT();
  const scan = useShellStore((s) => s.scanSummary);
  const enrichment = useShellStore((s) => s.enrichmentSummary);
  return (
    <>
      {scan ? (
        <Summary text={scanSummaryText(scan, t)} dismissLabel={t("scanSummary.dismiss")} onDismiss={() => patchShell({ scanSummary: null })}>
          {scan.indexedFailed > 0 ? <UnreadableFilesList key={scan.sessionId} t={t} /> : null}
        </Summary>
      ) : null}
      {enrichment ? (
        <Summary
          text={enrichmentSummaryText(enrichment, t)}
          dismissLabel={t("enrichSummary.dismiss")}
          onDismiss={() => patchShell({ enrichmentSummary: null })}
        />
      ) : null}
    </>
  );
}
