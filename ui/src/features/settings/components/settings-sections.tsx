import { MoreHorizontal } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { LanguagePicker } from "@/components/language-picker";
import { OptionCard } from "@/components/option-card";
import { PathText } from "@/components/path-text";
import { cn } from "@/lib/cn";
import { useT } from "@/lib/i18n/i18n";
import type { AiPrefetchStatus, AppSettings } from "@/types/records";
import { aiSetupProblem, folderName, kPerformanceKeys, localScanningPatch, pausedPatch, performanceCard, type PerformanceCard } from "../settings-figures";
import { SettingsSection, Switch } from "./controls";
import type { SettingsActions } from "./settings-actions";

interface SectionProps {
  settings: AppSettings;
  actions: SettingsActions;
}

function FolderMenu({ path, actions }: { path: string; actions: SettingsActions }) {
  const t = useT();
  const [open, setOpen] = useState(false);
  const rootRef = useRef<HTMLDivElement>(null);
  // Any click elsewhere closes the menu.
  useEffect(() => {
    if (!open) return;
    const close = (event: MouseEvent) => {
      if (!rootRef.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener("mousedown", close);
    return () => document.removeEventListener("mousedown", close);
  }, [open]);
  const choose = (purge: boolean) => {
    setOpen(false);
    actions.removeFolder(path, purge);
  };
  return (
    <div ref={rootRef} className="relative">
      <button
        type="button"
        aria-label={t("settings.folderActionsAria", { name: folderName(path) })}
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
        className="rounded-full border border-sorvi-border bg-white/70 p-1.5"
      >
        <MoreHorizontal className="size-4" aria-hidden />
      </button>
      {open ? (
        <div role="menu" className="absolute end-0 z-10 mt-1 flex w-48 flex-col rounded-2xl border border-sorvi-border bg-white p-1 shadow-lg">
          <button type="button" role="menuitem" onClick={() => choose(false)} className="rounded-xl px-3 py-2 text-start text-sm hover:bg-sorvi-elevated">
            {t("settings.removeFromSorvi")}
          </button>
          <button type="button" role="menuitem" onClick={() => choose(true)} className="rounded-xl px-3 py-2 text-start text-sm text-sorvi-error hover:bg-sorvi-elevated">
            {t("settings.clearFromSorvi")}
          </button>
        </div>
      ) : null}
    </div>
  );
}

export function FoldersSection({ settings, actions, roots, jobRunning }: SectionProps & { roots: string[]; jobRunning: boolean }) {
  const t = useT();
  const paused = settings.pausedLibraryRoots ?? [];
  return (
    <SettingsSection title={t("settings.foldersCardTitle")} body={t("settings.foldersBody")}>
      {roots.length === 0 ? <p className="text-sm text-sorvi-muted">{t("settings.noFolders")}</p> : null}
      <ul className="flex flex-col gap-2">
        {roots.map((path) => {
          const isPaused = paused.includes(path);
          const status = isPaused ? "settings.statusPaused" : jobRunning ? "settings.statusScanning" : "settings.statusWatching";
          return (
            <li key={path} className="flex items-center gap-3 rounded-2xl border border-sorvi-border bg-white/70 px-4 py-3" aria-label={path}>
              <div className="min-w-0 flex-1">
                <span className="block truncate font-semibold">
                  <PathText path={folderName(path)} />
                </span>
                <span className="block truncate text-xs text-sorvi-muted">
                  <PathText path={path} />
                </span>
              </div>
              <span
                data-testid="folder-status"
                className={cn("rounded-full px-2.5 py-0.5 text-xs", isPaused ? "bg-sorvi-elevated text-sorvi-muted" : "bg-[#47b39d]/15 text-[#168f83]")}
              >
                {t(status)}
              </span>
              <button type="button" onClick={actions.rescan} className="rounded-full border border-sorvi-border px-3 py-1 text-xs font-semibold">
                {t("settings.rescan")}
              </button>
              <button type="button" onClick={() => void actions.patch(pausedPatch(paused, path))} className="rounded-full border border-sorvi-border px-3 py-1 text-xs font-semibold">
                {t(isPaused ? "settings.resumeFolder" : "settings.pauseFolder")}
              </button>
              <FolderMenu path={path} actions={actions} />
            </li>
          );
        })}
      </ul>
      <button type="button" onClick={actions.addFolder} className="sorvi-cta w-fit rounded-full px-4 py-2 text-sm font-semibold">
        {t("settings.addFolder")}
      </button>
    </SettingsSection>
  );
}

// Why the on-device AI is not ready, in the interface language with the technical
// cause beside it, and a way to try again; nothing while it is ready or being prepared.
function AiSetupProblem({ status, onRetry }: { status: AiPrefetchStatus | null; onRetry: () => void }) {
  const t = useT();
  const problem = aiSetupProblem(status);
  if (!problem) return null;
  return (
    <div role="status" className="flex flex-wrap items-center gap-3 py-3 text-sm">
      <span className="flex min-w-0 flex-1 flex-col gap-1 break-words">
        <span className="text-[#b4442a]">{t(problem.body, { button: t("aiPrefetch.retry") })}</span>
        {problem.cause ? <span className="text-xs text-sorvi-muted">{t("people.modelsMissingCause", { cause: problem.cause })}</span> : null}
      </span>
      <button type="button" onClick={onRetry} className="rounded-full border border-sorvi-border bg-white/70 px-4 py-2 font-semibold">
        {t("aiPrefetch.retry")}
      </button>
    </div>
  );
}

export function PrivacySection({ settings, actions, telemetry, aiStatus }: SectionProps & { telemetry: boolean; aiStatus: AiPrefetchStatus | null }) {
  const t = useT();
  const scanning = settings.localPhotoScanning;
  return (
    <SettingsSection title={t("settings.privacyTitle")} body={t("settings.privacySubtitle")}>
      <div className="divide-y divide-sorvi-border/60">
        <Switch label={t("settings.toggleLocalScanning")} checked={scanning} onChange={(on) => void actions.patch(localScanningPatch(on))} />
        <Switch label={t("settings.toggleFaceGrouping")} checked={settings.faceGroupingEnabled} disabled={!scanning} onChange={(on) => void actions.patch({ faceGroupingEnabled: on })} />
        <Switch label={t("settings.toggleSceneAnalysis")} checked={settings.sceneAnalysisEnabled} disabled={!scanning} onChange={(on) => void actions.patch({ sceneAnalysisEnabled: on })} />
        <Switch
          label={t("settings.togglePlaceNames")}
          optional
          hint={t("settings.togglePlaceNamesHint")}
          checked={settings.placeNamesOnlineLookup}
          onChange={(on) => void actions.patch({ placeNamesOnlineLookup: on })}
        />
        <Switch label={t("settings.toggleTelemetry")} optional checked={telemetry} onChange={actions.setTelemetry} />
        <AiSetupProblem status={aiStatus} onRetry={actions.retryAiSetup} />
      </div>
      <p className="text-xs text-sorvi-muted">{t("settings.privacyFootnote")}</p>
    </SettingsSection>
  );
}

const kMapModes = ["auto", "globe", "flat"] as const;

export function PerformanceSection({ settings, actions }: SectionProps) {
  const t = useT();
  const current = performanceCard(settings.performanceMode);
  const mapMode = settings.placesMapMode || "auto";
  return (
    <SettingsSection title={t("settings.performanceModeTitle")}>
      <div className="grid gap-2 md:grid-cols-3">
        {(Object.keys(kPerformanceKeys) as PerformanceCard[]).map((mode) => (
          <OptionCard
            key={mode}
            active={current === mode}
            onClick={() => void actions.patch({ performanceMode: mode })}
            title={t(kPerformanceKeys[mode][0])}
            hint={t(kPerformanceKeys[mode][1])}
          />
        ))}
      </div>
      <Switch
        label={t("settings.toggleFileWatcher")}
        optional
        hint={t("settings.fileWatcherHint")}
        checked={settings.fileWatcherEnabled !== false}
        onChange={(on) => void actions.patch({ fileWatcherEnabled: on })}
      />
      <div className="flex flex-col gap-2">
        <h3 className="text-sm font-semibold">{t("settings.placesMapModeTitle")}</h3>
        <p className="text-xs text-sorvi-muted">{t("settings.placesMapModeHint")}</p>
        <div className="flex gap-2" role="group" aria-label={t("settings.placesMapModeTitle")}>
          {kMapModes.map((mode) => (
            <OptionCard key={mode} active={mapMode === mode} onClick={() => void actions.patch({ placesMapMode: mode })} title={t(`settings.placesMapMode.${mode}`)} />
          ))}
        </div>
      </div>
    </SettingsSection>
  );
}

const kRegions: [string, string][] = [
  ["auto", "settings.regionAuto"],
  ["us", "settings.regionUS"],
  ["eu", "settings.regionEU"],
  ["uk", "settings.regionUK"],
];
const kDateFormats: [string, string][] = [
  ["locale", "settings.dateLocale"],
  ["iso", "settings.dateIso"],
  ["mdy", "settings.dateMdy"],
  ["dmy", "settings.dateDmy"],
];

function Select({ label, value, options, onChange }: { label: string; value: string; options: [string, string][]; onChange: (value: string) => void }) {
  const t = useT();
  return (
    <label className="flex items-center gap-3 text-sm">
      <span className="font-medium text-sorvi-muted">{label}</span>
      <select value={value} onChange={(e) => onChange(e.target.value)} className="rounded-xl border border-sorvi-border bg-sorvi-elevated-high px-3 py-2">
        {options.map(([id, key]) => (
          <option key={id} value={id}>
            {t(key)}
          </option>
        ))}
      </select>
    </label>
  );
}

export function LanguageSection({ settings, actions }: SectionProps) {
  const t = useT();
  return (
    <SettingsSection title={t("settings.langRegionTitle")}>
      <LanguagePicker label={t("settings.appLanguage")} onChange={actions.changeLanguage} quickCodes={["en", "fr", "de", "es"]} />
      <div className="flex flex-wrap gap-6">
        <Select label={t("settings.regionLabel")} value={settings.region} options={kRegions} onChange={(region) => void actions.patch({ region })} />
        <Select label={t("settings.dateFormatLabel")} value={settings.dateFormat} options={kDateFormats} onChange={(dateFormat) => void actions.patch({ dateFormat })} />
      </div>
    </SettingsSection>
  );
}
