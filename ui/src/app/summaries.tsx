import { useT, type TFunction } from "@/lib/i18n/i18n";
import type { EnrichmentDone, ScanDone } from "@/types/records";
import { patchShell, useShellStore } from "./shell-store";

// A folder the scan could not find or reach is named, so that "0 discovered" does not
// read as an empty folder or a lost library, nor a drive that is away as nothing at all.
export function scanSummaryText(summary: ScanDone, t: TFunction): string {
  const missing = [
    ...(summary.missingRoots ?? []).map((path) => ` ${t("scanSummary.missingFolder", { path })}`),
    ...(summary.outOfReach ?? []).map((path) => ` ${t("scanSummary.folderOutOfReach", { path })}`),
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

function Summary({ text, dismissLabel, onDismiss }: { text: string; dismissLabel: string; onDismiss: () => void }) {
  return (
    <div role="status" className="sorvi-glass mx-8 mt-4 flex items-center justify-between gap-4 rounded-2xl px-4 py-2 text-sm">
      <span>{text}</span>
      <button type="button" onClick={onDismiss} className="shrink-0 font-semibold text-sorvi-accent-strong">
        {dismissLabel}
      </button>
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
        <Summary text={scanSummaryText(scan, t)} dismissLabel={t("scanSummary.dismiss")} onDismiss={() => patchShell({ scanSummary: null })} />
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
