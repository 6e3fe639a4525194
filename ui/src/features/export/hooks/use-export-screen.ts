import { useEffect, useState } from "react";
import type { Feedback } from "@/components/status-line";
import { errorText } from "@/lib/error-text";
import { useT } from "@/lib/i18n/i18n";
import { core } from "@/platform";
import type { ExportPreset } from "@/types/records";
import { buildCriteria, criteriaForScope, presetCriteriaJson, readPresetCriteria, type ScopeTab } from "../export-plan";
import type { ExportActions, ExportContext, ExportState } from "../export-state";
import { deletePreset, useExportPresets } from "./use-export-presets";

// The focus counters other screens raise to pick the scope; what this screen saw of
// them last, across its visits.
const seenFocus = { dateRange: 0, selection: 0 };

// The scope the export starts from: the selection or the date range when another
// screen raised its focus counter since this screen last looked.
function useScopeTab(dateRangeFocus: number, selectionFocus: number): [ScopeTab, (scope: ScopeTab) => void] {
  const [scope, setScope] = useState<ScopeTab>(() => (selectionFocus > seenFocus.selection ? "selected" : "daterange"));
  useEffect(() => {
    if (dateRangeFocus > seenFocus.dateRange) setScope("daterange");
    seenFocus.dateRange = dateRangeFocus;
  }, [dateRangeFocus]);
  useEffect(() => {
    if (selectionFocus > seenFocus.selection) setScope("selected");
    seenFocus.selection = selectionFocus;
  }, [selectionFocus]);
  return [scope, setScope];
}

// The export screen's own state beside the shell's: the scope, the presets' search and
// name field, and the saved presets; and the steps that use them. Every outcome the
// user must see goes to the screen's feedback line.
export function useExportScreen(state: ExportState, context: ExportContext, actions: ExportActions) {
  const t = useT();
  const [scope, setScope] = useScopeTab(state.dateRangeFocus, state.selectionFocus);
  const [search, setSearch] = useState("");
  const [presets, reloadPresets] = useExportPresets();
  const [naming, setNaming] = useState(false);
  const setFeedback = (feedback: Feedback | null) => actions.change({ feedback });
  // The criteria the plan is built and applied with.
  const effective = () => buildCriteria(scope, state.criteria, context.selectedIds);

  return {
    scope,
    search,
    setSearch,
    presets,
    naming,
    setNaming,
    chooseScope: (next: ScopeTab) => {
      setScope(next);
      actions.change({
        criteria: criteriaForScope(next, state.criteria, { people: context.people, smartLabelSlugs: context.smartLabelSlugs, today: new Date() }),
      });
    },
    build: () => {
      if (scope === "selected" && context.selectedIds.length === 0) {
        setFeedback({ kind: "err", text: t("exportScreen.selectItemsFirst"), key: "exportScreen.selectItemsFirst" });
        return;
      }
      actions.build(effective());
    },
    apply: (dryRun: boolean) => actions.apply(dryRun, effective()),
    savePreset: async (name: string) => {
      setNaming(false);
      const criteriaJson = presetCriteriaJson({
        scopeTab: scope,
        mediaFilter: state.criteria,
        collision: state.collision,
        albumFolder: state.albumFolder,
        fileNamePattern: state.fileNamePattern,
      });
      try {
        await core.saveExportPreset(name, state.pattern, criteriaJson);
      } catch (error) {
        setFeedback({ kind: "err", text: `${t("exportScreen.presetSaveFailed")} ${errorText(error)}` });
        return;
      }
      await reloadPresets();
      setFeedback({ kind: "ok", text: t("exportScreen.presetSaved", { name }), key: "exportScreen.presetSaved", values: { name } });
    },
    loadPreset: (preset: ExportPreset) => {
      const read = readPresetCriteria(preset.criteriaJson);
      if (!read) {
        setFeedback({ kind: "err", text: t("exportScreen.presetLoadFailed"), key: "exportScreen.presetLoadFailed" });
        return;
      }
      setScope(read.scopeTab);
      actions.change({
        pattern: preset.pattern,
        criteria: read.mediaFilter,
        collision: read.collision,
        albumFolder: read.albumFolder,
        fileNamePattern: read.fileNamePattern,
        feedback: { kind: "ok", text: t("exportScreen.presetLoaded", { name: preset.name }), key: "exportScreen.presetLoaded", values: { name: preset.name } },
      });
    },
    removePreset: async (preset: ExportPreset) => {
      const feedback = await deletePreset(preset.id, reloadPresets, t);
      if (feedback) setFeedback(feedback);
    },
    newExport: () => {
      actions.newExport();
      setScope("all");
    },
  };
}
