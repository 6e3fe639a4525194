import { SettingsScreen, type SettingsActions } from "@/features/settings/components/settings-screen";
import { core, writeTelemetry } from "@/platform";
import type { AppSettings } from "@/types/records";
import { useAppStore } from "@/store/app-store";
import { exportForPerson } from "./export-actions";
import { reloadMediaList } from "./media-list";
import { undo } from "./activity-actions";
import { openFilteredLibrary } from "./library-view-actions";
import { loadPeople } from "./people-actions";
import { addFolder, removeFolder, scanLibrary } from "./scan-actions";
import { changeLanguage, patchSettings, resetOnboarding } from "./settings-actions";
import { patchShell, useShellStore } from "./shell-store";
import { useDashboardStats } from "./use-dashboard-stats";

const ignore = () => undefined;
const setTab = (tab: "activity" | "people") => useAppStore.getState().setTab(tab);

// A setting the media list depends on: saved, then the list follows it.
async function patchAndReload(patch: Parameters<typeof patchSettings>[0]): Promise<void> {
  if (await patchSettings(patch)) await reloadMediaList().catch(ignore);
}

const kActions: SettingsActions = {
  patch: patchSettings,
  changeLanguage: (code) => void changeLanguage(code),
  addFolder: () => void addFolder(),
  removeFolder: (path, purge) => void removeFolder(path, purge),
  rescan: () => void scanLibrary(),
  undo: () => void undo(null),
  resetOnboarding,
  openHelp: () => patchShell({ helpOpen: true }),
  openActivity: () => setTab("activity"),
  openPeople: () => setTab("people"),
  openLibraryForPerson: (personId) => void openFilteredLibrary({ personId }),
  exportPerson: exportForPerson,
  deletePerson: async (personId) => {
    try {
      await core.faceDeletePerson(personId);
    } catch {
      return; // the people list keeps its state
    }
    await loadPeople();
  },
  mergePeople: async (keepId, removeId) => {
    try {
      await core.faceMergePeople(keepId, removeId);
    } catch {
      return false;
    }
    await loadPeople();
    return true;
  },
  setCalendarFallback: (on) => void patchAndReload({ calendarUseMtimeFallback: on }),
  setUtilitySeparation: (on) => void patchAndReload({ separateUtilityCaptures: on }),
  setTelemetry: (on) => {
    writeTelemetry(on);
    patchShell({ telemetry: on });
  },
  // Shown as running at once; the run's progress and its outcome arrive as events.
  retryAiSetup: () => {
    const status = useShellStore.getState().aiStatus;
    if (status) patchShell({ aiStatus: { ...status, running: true } });
    void core.startAiPrefetch().catch(ignore);
  },
};

export function SettingsHost({ settings }: { settings: AppSettings }) {
  return (
    <SettingsScreen
      settings={settings}
      roots={useAppStore((s) => s.roots)}
      people={useShellStore((s) => s.people)}
      trombiRows={useShellStore((s) => s.trombiRows)}
      peopleFigures={useShellStore((s) => s.peopleFigures)}
      mediaCount={useDashboardStats().mediaCount}
      jobRunning={useAppStore((s) => s.scan !== null || s.enrichment !== null)}
      manifests={useShellStore((s) => s.manifests)}
      loading={useShellStore((s) => s.loading)}
      telemetry={useShellStore((s) => s.telemetry)}
      aiStatus={useShellStore((s) => s.aiStatus)}
      actions={kActions}
    />
  );
}
