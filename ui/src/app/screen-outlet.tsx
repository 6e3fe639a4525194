import { HomeScreen } from "@/features/home/components/home-screen";
import { LibraryScreen } from "@/features/library/components/library-screen";
import { useAppStore } from "@/store/app-store";
import { ActivityHost } from "./activity-host";
import { CleanupHost } from "./cleanup-host";
import { ExportHost } from "./export-host";
import { MapHost } from "./map-host";
import { MemoriesHost } from "./memories-host";
import { PeopleHost } from "./people-host";
import { useHomeProps, useLibraryProps } from "./screen-props";
import { SettingsHost } from "./settings-host";
import { TimeHost } from "./time-host";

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
      return <PeopleHost />;
    case "memories":
      return <MemoriesHost />;
    case "time":
      return <TimeHost />;
    case "map":
      return <MapHost />;
    case "export":
      return <ExportHost />;
    case "activity":
      return <ActivityHost />;
    case "settings":
      return settings ? <SettingsHost settings={settings} /> : null;
  }
}
