import { MapScreen } from "@/features/map/components/map-screen";
import { useAppStore } from "@/store/app-store";
import { toggleProtection, updateItem } from "./item-actions";
import { openFilteredLibrary } from "./library-view-actions";
import { patchSettings } from "./settings-actions";
import { useShellStore } from "./shell-store";

export function MapHost() {
  const settings = useAppStore((s) => s.settings);
  return (
    <MapScreen
      mapRefreshNonce={useShellStore((s) => s.mapRefreshNonce)}
      placeNamesOnlineLookup={settings?.placeNamesOnlineLookup ?? false}
      placesMapModePref={settings?.placesMapMode ?? "auto"}
      onPlacesMapModeChange={(mode) => void patchSettings({ placesMapMode: mode })}
      onMediaItemUpdated={(item) => void updateItem(item)}
      onProtectedToggle={(id, value) => void toggleProtection(id, value)}
      onOpenLibraryWithFilter={(filter) => void openFilteredLibrary(filter)}
      onBack={() => useAppStore.getState().setTab("memories")}
    />
  );
}
