import { useEffect, useState } from "react";
import { placeOfPin, type PlacePin } from "@/lib/place-pins";
import { core } from "@/platform";
import type { MediaFilter, MediaItem, MediaScope } from "@/types/records";

// The most items of one place the side column and the memory capsule hold; a place of
// more shows its newest.
export const kMaxPlaceItems = 20_000;
const kPage = 500;

// The items of the selected place, newest first, read from the core month by month and
// page by page as the grids read theirs (the pin's cells and its unplaced items, within
// the filter); empty while none is selected. A change of pin drops the answers of the
// previous one.
export function usePlaceItems(pin: PlacePin | null, filter: MediaFilter, refreshNonce: number): MediaItem[] {
  const scope: MediaScope | null = pin ? { filter, place: placeOfPin(pin) } : null;
  const key = scope ? `${refreshNonce}|${JSON.stringify(scope)}` : "";
  const [loaded, setLoaded] = useState<{ key: string; items: MediaItem[] }>({ key: "", items: [] });
  useEffect(() => {
    if (key === "") return;
    let current = true;
    const asked = JSON.parse(key.slice(key.indexOf("|") + 1)) as MediaScope;
    void (async () => {
      const months = (await core.getMediaMonths(asked)).filter((m) => m.count > 0).sort((a, b) => (a.month < b.month ? 1 : -1));
      const items: MediaItem[] = [];
      for (const { month, count } of months) {
        for (let offset = 0; offset < count && items.length < kMaxPlaceItems; offset += kPage) {
          if (!current) return;
          const limit = Math.min(kPage, kMaxPlaceItems - items.length);
          items.push(...(await core.getMediaMonthPage({ month, offset, limit, sortBy: "captured_at", ascending: false, scope: asked })));
        }
      }
      if (current) setLoaded({ key, items });
    })().catch(() => {
      if (current) setLoaded({ key, items: [] });
    });
    return () => {
      current = false;
    };
  }, [key]);
  return loaded.key === key ? loaded.items : [];
}
