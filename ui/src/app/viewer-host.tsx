import { useEffect, useRef, useSyncExternalStore } from "react";
import { Lightbox } from "@/features/viewer/components/lightbox";
import type { MediaSource } from "@/lib/media-source";
import { useAppStore } from "@/store/app-store";
import type { MediaItem } from "@/types/records";
import { reloadMediaList } from "./media-list";
import { toggleProtection, updateItem } from "./item-actions";
import { refreshAfterFaces } from "./people-actions";
import { closeLightbox, showLightboxItem } from "./viewer-actions";
import { useShellStore } from "./shell-store";

const ignore = () => undefined;
const kNoSource: MediaSource | null = null;
const noSubscription = () => ignore;
const noVersion = () => 0;

// The item a browsed list holds at the viewer's position. Items not at hand are loaded,
// with their neighbours so that stepping on finds them; meanwhile the item shown last
// stays. When the list shrank under the viewer (an item left it), the viewer moves to
// its new last item, and closes once the list is empty.
function useBrowsedItem(source: MediaSource | null, index: number): MediaItem | null {
  useSyncExternalStore(source?.subscribe ?? noSubscription, source?.version ?? noVersion);
  const shown = useRef<MediaItem | null>(null);
  const item = source?.at(index) ?? null;
  if (item) shown.current = item;
  const total = source?.total() ?? 0;
  useEffect(() => {
    if (!source) return;
    if (total === 0) {
      closeLightbox();
      return;
    }
    if (index >= total) {
      showLightboxItem(total - 1);
      return;
    }
    for (const position of [index, index + 1, index - 1]) {
      if (position >= 0 && position < total && !source.at(position)) void source.load(position);
    }
  }, [source, index, total]);
  return item ?? shown.current;
}

// The viewer over the shell, on the list it was opened with. A viewer another dialog
// opened (detached) is simple, reports face changes to that dialog, and passes no
// protection, tag or item change back to the shell's lists.
export function ViewerHost() {
  const lightbox = useShellStore((s) => s.lightbox);
  const people = useShellStore((s) => s.people);
  const advancedMode = useAppStore((s) => !(s.settings?.consumerSimpleMode ?? false));
  const source = lightbox && "source" in lightbox ? lightbox.source : kNoSource;
  const browsed = useBrowsedItem(source, lightbox?.index ?? 0);
  if (!lightbox) return null;
  const held = "items" in lightbox ? lightbox : null;
  const item = held ? held.items[lightbox.index] : browsed;
  if (!item) return null;
  const detached = held?.detached;
  return (
    <Lightbox
      item={item}
      index={lightbox.index}
      count={held ? held.items.length : source!.total()}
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
