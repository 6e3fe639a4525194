import { Search } from "lucide-react";
import { useState } from "react";
import { StatCard } from "@/components/stat-card";
import { cn } from "@/lib/cn";
import { useLanguage, useT } from "@/lib/i18n/i18n";
import { checkForUpdate, confirmText, installUpdate, relaunch } from "@/platform";
import type { AiPrefetchStatus, AppSettings, OperationManifestSummary, PeopleFigures, PersonSummary, TrombinoscopeRow } from "@/types/records";
import { driveCount, kPerformanceKeys, kRestoredDefaults, performanceCard, sectionMatches, type SectionId } from "../settings-figures";
import { SettingsSection } from "./controls";
import { PeopleSection } from "./people-section";
import type { SettingsActions } from "./settings-actions";
import { FoldersSection, LanguageSection, PerformanceSection, PrivacySection } from "./settings-sections";

export type { SettingsActions };

export interface SettingsScreenProps {
  settings: AppSettings;
  roots: string[];
  people: PersonSummary[];
  trombiRows: TrombinoscopeRow[];
  peopleFigures: PeopleFigures | null;
  mediaCount: number;
  // A scan or an enrichment is running.
  jobRunning: boolean;
  manifests: OperationManifestSummary[];
  loading: boolean;
  telemetry: boolean;
  // The on-device AI's preparation, when known.
  aiStatus: AiPrefetchStatus | null;
  actions: SettingsActions;
}

function Toggle({ label, title, on, onClick }: { label: string; title?: string; on: boolean; onClick: () => void }) {
  return (
    <button
      type="button"
      aria-pressed={on}
      title={title}
      onClick={onClick}
      className={cn("rounded-full border px-4 py-2 text-sm font-semibold", on ? "border-[#f2c9b3] bg-[#ffe7d8] text-[#ef623f]" : "border-sorvi-border bg-white/70")}
    >
      {label}
    </button>
  );
}

// "Check for updates": an offered update is installed at once and the program starts
// again; only fixed messages are ever shown, never the core's text. A check that could
// not run says so: it is not "up to date".
function UpdateCheck() {
  const t = useT();
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  const check = async () => {
    setBusy(true);
    setMessage(null);
    let update;
    try {
      update = await checkForUpdate();
    } catch {
      setMessage(t("settings.updateCheckFailed"));
      setBusy(false);
      return;
    }
    try {
      if (!update) {
        setMessage(t("settings.updateUpToDate"));
        return;
      }
      await installUpdate(() => undefined);
      relaunch();
    } catch {
      setMessage(t("settings.updateUnavailable"));
    } finally {
      setBusy(false);
    }
  };
  return (
    <div className="flex flex-wrap items-center gap-3">
      <button type="button" onClick={() => void check()} disabled={busy} className="rounded-full border border-sorvi-border bg-white/70 px-4 py-2 text-sm font-semibold disabled:opacity-60">
        {busy ? t("settings.updateChecking") : t("settings.checkForUpdates")}
      </button>
      {message ? (
        <span role="status" className="text-sm text-sorvi-muted">
          {message}
        </span>
      ) : null}
    </div>
  );
}

// Every preference, the library folders with their pause and removal, people tools
// and undo. Each change saves at once.
export function SettingsScreen(props: SettingsScreenProps) {
  const t = useT();
  const language = useLanguage();
  const { settings, actions } = props;
  const [search, setSearch] = useState("");
  const simple = settings.consumerSimpleMode !== false;
  const undoable = props.manifests.filter((m) => m.canUndo).length;
  const languageName = t(`languageNames.${language}`);
  const processing = t(kPerformanceKeys[performanceCard(settings.performanceMode)][0]);
  const words: Record<SectionId, [string, string]> = {
    summary: ["summary", "stats"],
    folders: [t("settings.foldersCardTitle"), t("settings.foldersBody")],
    privacy: ["privacy", "local"],
    performance: ["performance", "cpu"],
    language: ["language", "region"],
    people: ["people", "face"],
    safety: ["safety", ""],
  };
  const shows = (id: SectionId) => sectionMatches(search, words[id]);
  const restoreDefaults = async () => {
    if (await confirmText(t("settings.restoreDefaultsConfirm"))) await actions.patch(kRestoredDefaults);
  };

  return (
    <section className="flex min-h-0 flex-1 flex-col gap-6 overflow-y-auto p-8" aria-label={t("settings.title")}>
      <header className="flex flex-wrap items-end justify-between gap-4">
        <div>
          <h1 className="font-serif text-3xl">{t("settings.title")}</h1>
          <p className="mt-1 text-sm text-sorvi-muted">{t("settings.subtitle")}</p>
        </div>
        <div className="flex flex-wrap gap-2">
          <button type="button" onClick={actions.resetOnboarding} className="rounded-full border border-sorvi-border bg-white/70 px-4 py-2 text-sm font-semibold">
            {t("settings.resetOnboarding")}
          </button>
          <Toggle label={t("settings.simpleMode")} title={t("settings.simpleModeHint")} on={simple} onClick={() => void actions.patch({ consumerSimpleMode: !simple })} />
          <Toggle label={t("settings.advancedTools")} on={settings.advancedTools} onClick={() => void actions.patch({ advancedTools: !settings.advancedTools })} />
        </div>
      </header>
      <label className="flex max-w-md items-center gap-2 rounded-full border border-sorvi-border bg-white/80 px-4 py-2">
        <Search className="size-4 text-sorvi-muted" aria-hidden />
        <input value={search} onChange={(e) => setSearch(e.target.value)} placeholder={t("settings.searchPlaceholder")} aria-label={t("settings.searchPlaceholder")} className="flex-1 bg-transparent text-sm outline-none" />
      </label>
      <div className="grid gap-6 xl:grid-cols-[minmax(0,1fr)_20rem]">
        <div className="flex flex-col gap-6">
          {shows("summary") ? (
            <div className="grid grid-cols-2 gap-4 2xl:grid-cols-4">
              <StatCard label={t("settings.summaryFolders")} value={props.roots.length} detail={t("settings.summaryFoldersHint", { count: driveCount(props.roots) })} />
              <StatCard label={t("settings.summaryLanguages")} value={15} detail={t("settings.summaryLanguagesHint", { lang: languageName })} />
              <StatCard label={t("settings.summaryPeople")} value={props.people.length} detail={t("settings.summaryPeopleHint")} />
              <StatCard label={t("settings.summaryUndo")} value={undoable} detail={t("settings.summaryUndoHint")} />
            </div>
          ) : null}
          {shows("folders") ? <FoldersSection settings={settings} actions={actions} roots={props.roots} jobRunning={props.jobRunning} /> : null}
          {shows("privacy") ? <PrivacySection settings={settings} actions={actions} telemetry={props.telemetry} aiStatus={props.aiStatus} /> : null}
          {shows("performance") ? <PerformanceSection settings={settings} actions={actions} /> : null}
          {shows("language") ? <LanguageSection settings={settings} actions={actions} /> : null}
          {shows("people") ? <PeopleSection settings={settings} people={props.people} trombiRows={props.trombiRows} figures={props.peopleFigures} actions={actions} /> : null}
          {shows("safety") ? (
            <SettingsSection title={t("settings.safetyUndoTitle")}>
              <ul className="list-disc ps-5 text-sm text-sorvi-muted">
                <li>{t("settings.safetyBulletOriginals")}</li>
                <li>{t("settings.safetyBulletLogged")}</li>
              </ul>
              <div className="flex flex-wrap gap-2">
                <button type="button" onClick={actions.openActivity} className="rounded-full border border-sorvi-border bg-white/70 px-4 py-2 text-sm font-semibold">
                  {t("settings.openActivity")}
                </button>
                <button type="button" onClick={actions.undo} disabled={props.loading || undoable === 0} className="sorvi-cta rounded-full px-4 py-2 text-sm font-semibold disabled:opacity-50">
                  {t("settings.undo")}
                </button>
              </div>
              <p className="text-xs text-sorvi-muted">{t("settings.undoBody")}</p>
              <UpdateCheck />
              {!simple ? (
                <div className="flex flex-col gap-3 border-t border-sorvi-border/60 pt-3 text-sm">
                  <label className="flex items-start gap-2">
                    <input type="checkbox" checked={settings.calendarUseMtimeFallback} onChange={(e) => actions.setCalendarFallback(e.target.checked)} className="mt-1" />
                    <span>
                      <span className="font-semibold">{t("settings.calendar")}</span>
                      <span className="block text-xs text-sorvi-muted">{t("settings.calendarMtime")}</span>
                    </span>
                  </label>
                  <label className="flex items-start gap-2">
                    <input type="checkbox" checked={settings.separateUtilityCaptures} onChange={(e) => actions.setUtilitySeparation(e.target.checked)} className="mt-1" />
                    <span>
                      <span className="font-semibold">{t("settings.separateUtilityTitle")}</span>
                      <span className="block text-xs text-sorvi-muted">{t("settings.separateUtilityBody")}</span>
                    </span>
                  </label>
                </div>
              ) : null}
            </SettingsSection>
          ) : null}
        </div>
        <aside className="flex flex-col gap-4">
          <section className="sorvi-panel flex flex-col gap-3 p-5" aria-label={t("settings.sidebarPrefsTitle")}>
            <h2 className="font-serif text-lg">{t("settings.sidebarPrefsTitle")}</h2>
            <dl className="grid grid-cols-[auto_1fr] gap-x-4 gap-y-1 text-sm">
              <dt className="text-sorvi-muted">{t("settings.quickTheme")}</dt>
              {/* The interface has one light colour scheme whatever the stored theme says
                  ("dark" by default): the glance shows the scheme in use. */}
              <dd className="text-end">{t("settings.themeLight")}</dd>
              <dt className="text-sorvi-muted">{t("settings.quickProcessing")}</dt>
              <dd className="text-end">{processing}</dd>
              <dt className="text-sorvi-muted">{t("settings.quickLanguage")}</dt>
              <dd className="text-end">{languageName}</dd>
              <dt className="text-sorvi-muted">{t("settings.quickLibrary")}</dt>
              <dd className="text-end">{t("settings.quickLibraryFiles", { count: props.mediaCount })}</dd>
            </dl>
            <div className="flex flex-wrap gap-1.5">
              {(["settings.pillPrivate", "settings.pillBalanced", "settings.pillSafe", "settings.pillLocalFirst"] as const).map((key) => (
                <span key={key} className="rounded-full bg-sorvi-elevated px-2.5 py-0.5 text-xs">
                  {t(key)}
                </span>
              ))}
            </div>
            <p className="text-xs text-sorvi-muted">{t("settings.autoSaveHint")}</p>
            <div className="flex gap-3 text-sm">
              <button type="button" onClick={() => void restoreDefaults()} className="underline">
                {t("settings.restoreDefaults")}
              </button>
              <button type="button" onClick={actions.openHelp} className="underline">
                {t("settings.openHelp")}
              </button>
            </div>
          </section>
          <section className="rounded-3xl border border-[#f2c9b3] bg-[#fde8d8]/60 p-5 text-sm">
            <h2 className="font-semibold">{t("settings.sidebarPrivacyTitle")}</h2>
            <p className="text-sorvi-muted">{t("settings.sidebarPrivacyBody")}</p>
          </section>
        </aside>
      </div>
    </section>
  );
}
