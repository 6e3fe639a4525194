import { Search } from "lucide-react";
import { useRef, useState } from "react";
import { HintWideInput } from "@/components/hint-wide-input";
import { StatCard } from "@/components/stat-card";
import { keyExists, useT } from "@/lib/i18n/i18n";
import { smartLabelName } from "@/lib/scene-labels";
import { estimatedSizeText, kFolderStyles, planCounts, styleIdOf, summaryTags } from "../export-plan";
import type { ExportActions, ExportContext, ExportState } from "../export-state";
import { OutcomePanel, PlanThumbnails, PlanTree, RunButtons } from "./export-preview";
import { ExportPrivacy, PresetList, RecentExports } from "./export-presets";
import { ExportSteps } from "./export-steps";
import { useExportScreen } from "../hooks/use-export-screen";
import { formatNumber } from "@/lib/i18n/locale-format";

export interface ExportScreenProps {
  state: ExportState;
  context: ExportContext;
  actions: ExportActions;
}

// The name field "Save preset" opens; saving with a blank name does nothing.
function PresetNameField({ onSave, onCancel }: { onSave: (name: string) => void; onCancel: () => void }) {
  const t = useT();
  const [name, setName] = useState("");
  return (
    <form
      className="flex gap-2"
      onSubmit={(event) => {
        event.preventDefault();
        if (name.trim() !== "") onSave(name.trim());
      }}
    >
      <input
        autoFocus
        value={name}
        onChange={(e) => setName(e.target.value)}
        aria-label={t("exportScreen.presetNamePrompt")}
        placeholder={t("exportScreen.presetNamePrompt")}
        className="min-w-0 flex-1 rounded-full border border-sorvi-border bg-white/80 px-4 py-2 text-sm"
      />
      <button type="submit" className="rounded-full border border-sorvi-border bg-white/70 px-4 py-2 text-sm font-semibold">
        {t("exportScreen.savePreset")}
      </button>
      <button type="button" onClick={onCancel} className="rounded-full px-3 py-2 text-sm">
        {t("common.close")}
      </button>
    </form>
  );
}

// The export and sort studio: five questions, a preview plan built by the core, a dry
// run, the export itself, and saved presets.
export function ExportScreen({ state, context, actions }: ExportScreenProps) {
  const t = useT();
  const screen = useExportScreen(state, context, actions);
  const { scope, presets } = screen;
  const presetsRef = useRef<HTMLElement>(null);
  const labelName = (slug: string) => smartLabelName(slug, { exists: keyExists, t });

  const counts = planCounts(state.plan);
  const hasPlan = state.plan.length > 0;
  const sizeText = estimatedSizeText(state.plan, state.sources);
  const folderStyleId = styleIdOf(state.pattern, kFolderStyles);
  const folderStyleTitle = t(kFolderStyles.find((s) => s.id === folderStyleId)?.titleKey ?? "sortStudio.customPattern");
  const tags = summaryTags({ scope, criteria: state.criteria, selectedCount: context.selectedIds.length, people: context.people, labelName, folderStyleTitle, t });
  const destinations = Math.max(1, context.roots.length + (state.destination.trim() !== "" ? 1 : 0));
  const summaryRows: [string, string][] = [
    [t("exportScreen.summaryFiles"), hasPlan ? formatNumber(counts.files) : "-"],
    [t("exportScreen.summaryVideos"), hasPlan ? formatNumber(counts.videos) : "-"],
    [t("exportScreen.summaryDestination"), state.destination.trim() || "-"],
    [t("exportScreen.summaryFolderStyle"), folderStyleTitle],
    [t("exportScreen.summaryOriginals"), t("exportScreen.summaryOriginalsUnchanged")],
    [t("exportScreen.summaryEstimatedSize"), sizeText],
  ];

  return (
    <section className="flex min-h-0 flex-1 flex-col gap-6 overflow-y-auto p-8" aria-label={t("exportScreen.title")}>
      <header className="flex flex-wrap items-end justify-between gap-4">
        <div>
          <h1 className="font-serif text-3xl">{t("exportScreen.title")}</h1>
          <p className="mt-1 text-sm text-sorvi-muted">{t("exportScreen.subtitle")}</p>
        </div>
        <div className="flex flex-wrap items-center gap-2">
          <label className="flex max-w-full items-center gap-2 rounded-full border border-sorvi-border bg-white/80 px-3 py-1.5">
            <Search className="size-4 shrink-0 text-sorvi-muted" aria-hidden />
            <HintWideInput value={screen.search} onChange={(e) => screen.setSearch(e.target.value)} placeholder={t("exportScreen.searchPlaceholder")} aria-label={t("exportScreen.searchPlaceholder")} className="min-w-64" />
          </label>
          <button type="button" onClick={screen.newExport} className="sorvi-cta rounded-full px-4 py-2 text-sm font-semibold">
            {t("exportScreen.newExport")}
          </button>
          <button type="button" onClick={() => presetsRef.current?.scrollIntoView({ behavior: "smooth" })} className="rounded-full border border-sorvi-border bg-white/70 px-4 py-2 text-sm font-semibold">
            {t("exportScreen.savedPresetsCta")}
          </button>
        </div>
      </header>
      <div className="grid grid-cols-2 gap-4 xl:grid-cols-4">
        <StatCard
          label={t("exportScreen.statFilesReady")}
          value={hasPlan ? formatNumber(counts.files) : "-"}
          detail={hasPlan ? t("exportScreen.statFilesReadySubPhotos", { count: counts.photos }) : t("exportScreen.statBuildPreviewFirst")}
        />
        <StatCard
          label={t("exportScreen.statPresets")}
          value={presets.length > 0 ? presets.length : context.recipes.length}
          detail={presets.length > 0 ? t("exportScreen.statPresetsSubSaved", { count: presets.length }) : t("exportScreen.statPresetsSubIdeas", { count: context.recipes.length })}
        />
        <StatCard label={t("exportScreen.statDestinations")} value={destinations} detail={t("exportScreen.statDestinationsSub", { count: destinations })} />
        <StatCard label={t("exportScreen.statEstimatedSize")} value={sizeText} detail={t("exportScreen.statEstimatedAcross")} />
      </div>
      <div className="grid gap-6 xl:grid-cols-[minmax(0,3fr)_minmax(0,2fr)]">
        <div className="flex flex-col gap-4">
          <h2 className="font-serif text-2xl">{t("exportScreen.sectionCreatePlanTitle")}</h2>
          <ExportSteps scope={scope} onScope={screen.chooseScope} state={state} context={context} actions={actions} />
        </div>
        <div className="flex flex-col gap-6">
          <section className="sorvi-panel flex flex-col gap-3 p-5" aria-label={t("exportScreen.step5PreviewTitle")}>
            <header className="flex items-center justify-between gap-2">
              <h2 className="font-serif text-xl">{t("exportScreen.step5PreviewTitle")}</h2>
              <span className="text-sm text-sorvi-muted" data-testid="preview-counts">
                {hasPlan ? t("exportScreen.previewFilesVideos", {
                      files: t("exportScreen.filesCount", { count: counts.files }),
                      videos: t("exportScreen.videosCount", { count: counts.videos }),
                    }) : t("exportScreen.previewNoYet")}
              </span>
            </header>
            <div className="flex flex-wrap gap-2">
              <button type="button" onClick={screen.build} disabled={state.busy} className="sorvi-cta rounded-full px-4 py-2 text-sm font-semibold disabled:opacity-50">
                {t("exportScreen.buildPreviewTree")}
              </button>
              <button
                type="button"
                onClick={() => screen.apply(true)}
                disabled={state.busy || !hasPlan}
                className="rounded-full border border-sorvi-border bg-white/70 px-4 py-2 text-sm font-semibold disabled:opacity-50"
              >
                {t("exportScreen.safetyCheckShort")}
              </button>
            </div>
            <PlanTree plan={state.plan} destination={state.destination} />
            <div className="flex flex-wrap items-center gap-4 text-sm">
              <span className="flex flex-col">
                <span>{t("exportScreen.filesCount", { count: formatNumber(counts.files) })}</span>
                <span>{t("exportScreen.videosCount", { count: formatNumber(counts.videos) })}</span>
              </span>
              <PlanThumbnails previews={state.sources?.previews ?? []} />
            </div>
          </section>
          <section className="sorvi-panel flex flex-col gap-3 p-5" aria-label={t("exportScreen.summaryTitle")}>
            <h2 className="font-serif text-xl">{t("exportScreen.summaryTitle")}</h2>
            <dl className="grid grid-cols-[auto_1fr] gap-x-4 gap-y-1 text-sm">
              {summaryRows.map(([label, value]) => (
                <div key={label} className="contents">
                  <dt className="text-sorvi-muted">{label}</dt>
                  <dd className="truncate text-end font-semibold">{value}</dd>
                </div>
              ))}
            </dl>
            <div className="flex flex-wrap gap-2">
              {tags.map((tag) => (
                <span key={tag} className="rounded-full bg-sorvi-elevated px-3 py-1 text-xs">
                  {tag}
                </span>
              ))}
            </div>
            <label className="flex items-center gap-2 text-sm">
              <input type="checkbox" checked={state.alsoXmp} onChange={(e) => actions.change({ alsoXmp: e.target.checked })} />
              {t("home.exportAlsoXmp")}
            </label>
            {screen.naming ? (
              <PresetNameField onSave={(name) => void screen.savePreset(name)} onCancel={() => screen.setNaming(false)} />
            ) : null}
            <RunButtons
              state={state}
              onDryRun={() => screen.apply(true)}
              onExport={() => screen.apply(false)}
              onSavePreset={() => screen.setNaming(true)}
            />
            {state.outcome && !state.outcome.dryRun ? <OutcomePanel outcome={state.outcome} actions={actions} /> : null}
          </section>
          <PresetList presets={presets} recipes={context.recipes} search={screen.search} sectionRef={presetsRef} onLoad={screen.loadPreset} onDelete={(p) => void screen.removePreset(p)} />
          <RecentExports manifests={context.manifests} />
          <ExportPrivacy />
        </div>
      </div>
    </section>
  );
}
