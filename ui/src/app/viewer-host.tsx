import { Lightbox } from "@/features/viewer/components/lightbox";
import { useAppStore } from "@/store/app-store";
import { reloadMediaList } from "./media-list";
import { closeLightbox, refreshAfterFaces, showLightboxItem, toggleProtection, updateItem } from "./shell-actions";
import { useShellStore } from "./shell-store";

const ignore = () => undefined;

// The viewer over the shell, on the list it was opened with.
export function ViewerHost() {
  const lightbox = useShellStore((s) => s.lightbox);
  const people = useShellStore((s) => s.people);
  const advancedMode = useAppStore((s) => !(s.settings?.consumerSimpleMode ?? false));
  if (!lightbox) return null;
  const detached = lightbox.detached;
  if (detached) {
    return (
      <Lightbox
        items={lightbox.items}
        index={lightbox.index}
        people={people}
        advancedMode={false}
        onClose={closeLightbox}
        onChangeIndex={showLightboxItem}
        onFacesUpdated={detached.onFacesUpdated}
        onTagsUpdated={ignore}
        onMediaItemUpdated={ignore}
        onProtectedToggle={ignore}
      />
    );
  }
  return (
    <Lightbox
      items={lightbox.items}
      index={lightbox.index}
      people={people}
      advancedMode={advancedMode}
      onClose={closeLightbox}
      onChangeIndex={showLightboxItem}
      onFacesUpdated={() => void refreshAfterFaces()}
      onTagsUpdated={() => void reloadMediaList().catch(ignore)}
      onMediaItemUpdated={(item) => void updateItem(item)}
      onProtectedToggle={(id, value) => void toggleProtection(id, value)}
    />
  );
}
