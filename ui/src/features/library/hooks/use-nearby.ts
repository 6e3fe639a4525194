import { useMemo, useSyncExternalStore } from "react";
import type { MediaSource } from "@/lib/media-source";
import type { MediaItem } from "@/types/records";
import { nearbyItems } from "../nearby";

const kNone: MediaItem[] = [];
const noSubscription = () => () => undefined;
const noVersion = () => 0;

// Up to three other items of the selected item's month, from those loaded with it. The
// source's pages are followed only while an item is selected, so that pages coming in
// as the grid scrolls do not draw the whole screen again.
export function useNearby(source: MediaSource | null, selected: MediaItem | null): MediaItem[] {
  const followed = selected ? source : null;
  // Only subscribes: a change of the source draws the screen again, and the items at
  // hand are read below. A source keeps a loaded page's list until it changes.
  useSyncExternalStore(followed?.subscribe ?? noSubscription, followed?.version ?? noVersion);
  const neighbours = source && selected ? source.neighboursOf(selected.id) : kNone;
  return useMemo(() => (selected ? nearbyItems(neighbours, selected) : kNone), [neighbours, selected]);
}
