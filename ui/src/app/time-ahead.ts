// The time screen's first reads, asked for the moment its tab is chosen, before the
// screen is laid out and drawn (at start that drawing waits behind the page's own
// start-up work): the library's calendar bounds and the list of the newest month, where
// the calendar opens. The bounds would name that month only a round trip later, and the
// page takes their answer only once it has drawn the screen, so the newest month they
// named last time is asked for with them; when they name another, that one is asked for
// as well.

import { AskedAhead } from "@/lib/asked-ahead";
import { core, readNewestCalendarMonth, writeNewestCalendarMonth } from "@/platform";
import { useAppStore } from "@/store/app-store";
import type { CalendarBounds, MediaFilter } from "@/types/records";
import { askTimeListAhead, currentEffectiveFilter } from "./media-list";

interface BoundsQuestion {
  filter: MediaFilter;
  useMtimeFallback: boolean;
}

const bounds = new AskedAhead<BoundsQuestion, CalendarBounds | null>((question) => core.getLibraryCalendarBounds(question));

// The calendar bounds asked ahead for this question, taken once; else a request of its own.
export function calendarBoundsFor(question: BoundsQuestion): Promise<CalendarBounds | null> {
  return bounds.answerFor(question);
}

// Asks ahead each time the tab becomes the time screen; returns the call that stops it.
export function askTimeOnTab(): () => void {
  const stop = useAppStore.subscribe((state, before) => {
    if (state.tab !== "time" || before.tab === "time") return;
    const question = { filter: currentEffectiveFilter(), useMtimeFallback: state.settings?.calendarUseMtimeFallback ?? false };
    const likely = readNewestCalendarMonth();
    if (likely) askTimeListAhead(likely);
    bounds
      .askNow(question)
      .then((answer) => {
        const newest = answer?.max?.slice(0, 7);
        if (!newest || newest === likely) return;
        writeNewestCalendarMonth(newest);
        if (useAppStore.getState().tab === "time") askTimeListAhead(newest);
      })
      .catch(() => undefined);
  });
  return () => {
    stop();
    bounds.forget();
  };
}
