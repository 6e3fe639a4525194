import { Lightbox } from "@/features/viewer/components/lightbox";
import { useAppStore } from "@/store/app-store";
import { reloadMediaList } from "./media-list";
import { closeLightbox, refreshAfterFaces, showLightboxItem, toggleProtection, updateItem } from "./shell-actions";
import { useShellStore } from "./shell-store";

const ignore = () => undefined;

// The viewer over the shell, on the list it was opened with. A viewer another dialog
// opened (detached) is simple, reports face changes to that dialog, and passes no
// protection, tag or item change back to the shell's lists.
export function ViewerHost() {
  const lightbox = useShellStore((s) => s.lightbox);
  const people = useShellStore((s) => s.people);
  const advancedMode = useAppStore((s) => !(s.settings?.consumerSimpleMode ?? false));
  if (!lightbox) return null;
  const detached = lightbox.detached;
  return (
    <Lightbox
      items={lightbox.items}
      index={lightbox.index}
      people={people}
      advancedMode={detached ? false : advancedMode}
      onClose={closeLightbox}
      onChangeIndex={showLightboxItem}
      onFacesUpdated={detached ? detached.onFacesUpdated : () => void refreshAfterFaces()}
      onTagsUpdated={detached ? ignore : () => void reloadMediaList().catch(ignore)}
      onMediaItemUpdated={detached ? ignore : (item) => void updateItem(item)}
      onProtectedToggle={detached ? ignore : (id, value) => void toggleProtection(id, value)}
    />
  );
}
