import { useEffect, useState } from "react";
import { kMaxCapsuleItems } from "@/lib/capsule-limit";
import { runInIdleSteps } from "@/lib/idle-steps";
import { placeOfPin, type PlacePin } from "@/lib/place-pins";
import { core } from "@/platform";
import type { MediaFilter, MediaItem, MediaMonthCount, MediaScope } from "@/types/records";

const kPage = 500;

// The longest the pages of a chosen place wait for the page to be idle.
const kAfterPinsMs = 300;

interface PageAsk {
  month: string;
  offset: number;
  limit: number;
}

// The pages that hold a place's newest items, at most kMaxCapsuleItems of them (the side
// column and the memory capsule hold no more), newest month first. The month sizes are
// known up front, so every page can be asked for at once.
function newestPages(months: MediaMonthCount[]): PageAsk[] {
  const pages: PageAsk[] = [];
  let left = kMaxCapsuleItems;
  const newestFirst = months.filter((m) => m.count > 0).sort((a, b) => (a.month < b.month ? 1 : -1));
  for (const { month, count } of newestFirst) {
    for (let offset = 0; offset < count && left > 0; offset += kPage) {
      const limit = Math.min(kPage, left);
      pages.push({ month, offset, limit });
      left -= limit;
    }
  }
  return pages;
}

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
    const load = async () => {
      const pages = newestPages(await core.getMediaMonths(asked));
      if (!current) return;
      const answers = await Promise.all(
        pages.map((page) => core.getMediaMonthPage({ ...page, sortBy: "captured_at", ascending: false, scope: asked })),
      );
      if (current) setLoaded({ key, items: answers.flat() });
    };
    // A place is chosen as soon as the map has pins: its pages are asked for once those
    // are drawn, so that their requests and answers do not hold the pins back.
    const cancel = runInIdleSteps(
      [
        () =>
          load().catch(() => {
            if (current) setLoaded({ key, items: [] });
          }),
      ],
      kAfterPinsMs,
    );
    return () => {
      current = false;
      cancel();
    };
  }, [key]);
  return loaded.key === key ? loaded.items : [];
}
