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

// The most pages asked for a place: all are asked at once, and each holds one of the
// browser's few connections to the core, which the other screens' reads then wait for.
const kMaxPages = kMaxCapsuleItems / kPage;

// The pages that hold a place's newest items, at most kMaxCapsuleItems of them (the side
// column and the memory capsule hold no more) in at most kMaxPages pages, newest month
// first. The month sizes are known up front, so every page can be asked for at once; a
// month's last page asks for what is left of it.
export function newestPages(months: MediaMonthCount[]): PageAsk[] {
  const pages: PageAsk[] = [];
  let left = kMaxCapsuleItems;
  const newestFirst = months.filter((m) => m.count > 0).sort((a, b) => (a.month < b.month ? 1 : -1));
  for (const { month, count } of newestFirst) {
    for (let offset = 0; offset < count && left > 0 && pages.length < kMaxPages; offset += kPage) {
      const limit = Math.min(kPage, count - offset, left);
      pages.push({ month, offset, limit });
      left -= limit;
    }
  }
  return pages;
}

export interface PlaceItems {
  // Its newest items, newest first: at most kMaxCapsuleItems.
  items: MediaItem[];
  // How many items each month of the place holds, all of them counted; null until the
  // core has counted them.
  monthCounts: ReadonlyMap<string, number> | null;
}

const kNothing: PlaceItems = { items: [], monthCounts: null };

// The items of the selected place, newest first, read from the core month by month and
// page by page as the grids read theirs (the pin's cells and its unplaced items, within
// the filter), and its months' counts, shown as soon as they come; nothing while none
// is selected. A change of pin drops the answers of the previous one.
export function usePlaceItems(pin: PlacePin | null, filter: MediaFilter, refreshNonce: number): PlaceItems {
  const scope: MediaScope | null = pin ? { filter, place: placeOfPin(pin) } : null;
  const key = scope ? `${refreshNonce}|${JSON.stringify(scope)}` : "";
  const [loaded, setLoaded] = useState<{ key: string } & PlaceItems>({ key: "", ...kNothing });
  useEffect(() => {
    if (key === "") return;
    let current = true;
    const asked = JSON.parse(key.slice(key.indexOf("|") + 1)) as MediaScope;
    const load = async () => {
      const months = await core.getMediaMonths(asked);
      if (!current) return;
      const monthCounts = new Map(months.map((m) => [m.month, m.count]));
      setLoaded({ key, items: [], monthCounts });
      const answers = await Promise.all(
        newestPages(months).map((page) => core.getMediaMonthPage({ ...page, sortBy: "captured_at", ascending: false, scope: asked })),
      );
      if (current) setLoaded({ key, items: answers.flat(), monthCounts });
    };
    // A place is chosen as soon as the map has pins: its pages are asked for once those
    // are drawn, so that their requests and answers do not hold the pins back.
    const cancel = runInIdleSteps(
      [
        () =>
          load().catch(() => {
            if (current) setLoaded({ key, items: [], monthCounts: new Map() });
          }),
      ],
      kAfterPinsMs,
    );
    return () => {
      current = false;
      cancel();
    };
  }, [key]);
  return loaded.key === key ? loaded : kNothing;
}
