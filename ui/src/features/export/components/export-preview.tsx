import { CheckCircle2, Folder } from "lucide-react";
import { PathText } from "@/components/path-text";
import { FeedbackLine } from "@/components/status-line";
import { useT } from "@/lib/i18n/i18n";
import { thumbnailUrl } from "@/lib/media-sources";
import type { MediaItem, SortPlanEntry } from "@/types/records";
import type { ExportOutcome, TreeFolder } from "../export-plan";
import { planTree } from "../export-plan";
import type { ExportActions, ExportState } from "../export-state";
import { formatNumber } from "@/lib/i18n/locale-format";

const kFolderFilesShown = 2;
const kTopFilesShown = 4;

function FolderView({ folder, depth }: { folder: TreeFolder; depth: number }) {
  const indent = depth === 0 ? 4 : 4 + depth * 18;
  return (
    <li>
      <div className="flex items-center gap-2 text-sm" style={{ paddingInlineStart: indent }} data-tree-folder={folder.name}>
        <Folder className="size-4 text-[#e67e5f]" aria-hidden />
        <span className="font-semibold">
          <PathText path={folder.name} />
        </span>
        <span className="text-xs text-sorvi-muted tabular-nums">{formatNumber(folder.count)}</span>
      </div>
      <ul>
        {folder.files.slice(0, kFolderFilesShown).map((file, i) => (
          <li key={`${file}-${i}`} className="truncate text-xs text-[#5f6875]" style={{ paddingInlineStart: indent + 24 }}>
            <PathText path={file} />
          </li>
        ))}
        {folder.files.length > kFolderFilesShown ? (
          <li className="text-xs text-[#5f6875]" style={{ paddingInlineStart: indent + 24 }}>
            ...
          </li>
        ) : null}
        {folder.folders.map((child) => (
          <FolderView key={child.name} folder={child} depth={depth + 1} />
        ))}
      </ul>
    </li>
  );
}

// The plan's target folders with how many files land below each.
export function PlanTree({ plan, destination }: { plan: SortPlanEntry[]; destination: string }) {
  const t = useT();
  if (plan.length === 0) return <p className="text-sm text-sorvi-muted">{t("planTree.empty")}</p>;
  const root = planTree(plan, destination);
  return (
    <div className="flex flex-col gap-2" data-testid="plan-tree">
      <span className="text-xs font-semibold uppercase tracking-wide text-[#5f6875]">{t("planTree.header")}</span>
      <ul className="flex flex-col gap-1">
        {root.folders.map((folder) => (
          <FolderView key={folder.name} folder={folder} depth={0} />
        ))}
        {root.files.slice(0, kTopFilesShown).map((file, i) => (
          <li key={`${file}-${i}`} className="truncate text-xs text-[#5f6875]">
            <PathText path={file} />
          </li>
        ))}
      </ul>
      <span className="text-xs text-sorvi-muted">{t("planTree.filesTotal", { count: formatNumber(plan.length) })}</span>
    </div>
  );
}

// The thumbnails of the plan's first files that have one.
export function PlanThumbnails({ previews }: { previews: MediaItem[] }) {
  return (
    <div className="flex gap-2">
      {previews.map((item) => (
        <img key={item.id} src={thumbnailUrl(item) ?? undefined} alt={item.fileName} className="size-16 rounded-xl object-cover" />
      ))}
    </div>
  );
}

// After a real export: what was copied and skipped, the files the copies replaced (moved
// into the archive), the sidecars written, and the way to the folder.
export function OutcomePanel({ outcome, actions }: { outcome: ExportOutcome; actions: ExportActions }) {
  const t = useT();
  return (
    <section className="flex flex-col gap-2 rounded-3xl border border-[#47b39d]/40 bg-[#47b39d]/10 p-4" aria-label={t("home.exportStep5Title")}>
      <h3 className="flex items-center gap-2 font-semibold">
        <CheckCircle2 className="size-5 text-[#168f83]" aria-hidden />
        {t("home.exportStep5Title")}
      </h3>
      <p className="text-sm">{t("home.exportStep5Copied", { count: formatNumber(outcome.copied) })}</p>
      <p className="text-sm">{t("home.exportStep5Skipped", { count: formatNumber(outcome.skipped) })}</p>
      {outcome.movedAside > 0 ? <p className="text-sm">{t("home.exportStep5MovedAside", { count: outcome.movedAside })}</p> : null}
      {outcome.xmpWritten !== undefined ? <p className="text-sm">{t("home.exportStep5Xmp", { count: outcome.xmpWritten })}</p> : null}
      {outcome.xmpSkipped ? <p className="text-sm">{t("home.exportStep5XmpSkipped", { count: outcome.xmpSkipped })}</p> : null}
      <div className="flex gap-2">
        <button type="button" onClick={actions.openFolder} disabled={outcome.destination === ""} className="rounded-full border border-sorvi-border bg-white/70 px-4 py-1.5 text-sm font-semibold disabled:opacity-50">
          {t("home.exportOpenFolder")}
        </button>
        <button type="button" onClick={actions.dismissOutcome} className="rounded-full border border-sorvi-border bg-white/70 px-4 py-1.5 text-sm font-semibold">
          {t("home.exportDismiss")}
        </button>
      </div>
    </section>
  );
}

interface RunButtonsProps {
  state: ExportState;
  onDryRun: () => void;
  onExport: () => void;
  onSavePreset: () => void;
}

export function RunButtons({ state, onDryRun, onExport, onSavePreset }: RunButtonsProps) {
  const t = useT();
  const disabled = state.busy || state.plan.length === 0;
  return (
    <div className="flex flex-col gap-2">
      <div className="flex flex-wrap gap-2">
        <button type="button" onClick={onDryRun} disabled={disabled} className="rounded-full border border-sorvi-border bg-white/70 px-4 py-2 text-sm font-semibold disabled:opacity-50">
          {t("exportScreen.runSafetyCheck")}
        </button>
        <button type="button" onClick={onSavePreset} className="rounded-full border border-sorvi-border bg-white/70 px-4 py-2 text-sm font-semibold">
          {t("exportScreen.savePreset")}
        </button>
        <button type="button" onClick={onExport} disabled={disabled} className="sorvi-cta rounded-full px-5 py-2 text-sm font-semibold disabled:opacity-50">
          {t("exportScreen.startExport")}
        </button>
      </div>
      <FeedbackLine feedback={state.feedback} />
    </div>
  );
}
