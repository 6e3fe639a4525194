import { HomeScreen } from "@/features/home/components/home-screen";
import { LibraryScreen } from "@/features/library/components/library-screen";
import { MapScreen } from "@/features/map/components/map-screen";
import { MemoriesScreen } from "@/features/memories/components/memories-screen";
import { PeopleScreen } from "@/features/people/components/people-screen";
import { TimeScreen } from "@/features/time/components/time-screen";
import { useAppStore } from "@/store/app-store";
import { ActivityHost } from "./activity-host";
import { CleanupHost } from "./cleanup-host";
import { ExportHost } from "./export-host";
import { useHomeProps, useLibraryProps } from "./screen-props";
import { SettingsHost } from "./settings-host";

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
  const settings = useAppStore((s) => s.settings);
  switch (tab) {
    case "home":
      return <HomeHost />;
    case "library":
      return <LibraryHost />;
    case "cleanup":
      return <CleanupHost />;
    case "people":
      return <PeopleScreen />;
    case "memories":
      return <MemoriesScreen />;
    case "time":
      return <TimeScreen />;
    case "map":
      return <MapScreen />;
    case "export":
      return <ExportHost />;
    case "activity":
      return <ActivityHost />;
    case "settings":
      return settings ? <SettingsHost settings={settings} /> : null;
  }
}
