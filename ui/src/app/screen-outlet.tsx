import { ActivityScreen } from "@/features/activity/components/activity-screen";
import { CleanupScreen } from "@/features/cleanup/components/cleanup-screen";
import { ExportScreen } from "@/features/export/components/export-screen";
import { HomeScreen } from "@/features/home/components/home-screen";
import { LibraryScreen } from "@/features/library/components/library-screen";
import { MapScreen } from "@/features/map/components/map-screen";
import { SettingsScreen } from "@/features/settings/components/settings-screen";
import { useAppStore } from "@/store/app-store";
import { MemoriesHost } from "./memories-host";
import { PeopleHost } from "./people-host";
import { TimeHost } from "./time-host";
import { useHomeProps, useLibraryProps } from "./screen-props";
import { changeLanguage } from "./shell-actions";

function HomeHost() {
  return <HomeScreen {...useHomeProps()} />;
}

function LibraryHost() {
  return <LibraryScreen {...useLibraryProps()} />;
}

// Exactly one screen, the current tab's; the settings screen only once settings are
// loaded. A screen's own state lives only while it is shown.
export function ScreenOutlet() {
  const tab = useAppStore((s) => s.tab);
  const settingsLoaded = useAppStore((s) => s.settings !== null);
  switch (tab) {
    case "home":
      return <HomeHost />;
    case "library":
      return <LibraryHost />;
    case "cleanup":
      return <CleanupScreen />;
    case "people":
      return <PeopleHost />;
    case "memories":
      return <MemoriesHost />;
    case "time":
      return <TimeHost />;
    case "map":
      return <MapScreen />;
    case "export":
      return <ExportScreen />;
    case "activity":
      return <ActivityScreen />;
    case "settings":
      return settingsLoaded ? <SettingsScreen onLanguageChange={(code) => void changeLanguage(code)} /> : null;
  }
}
