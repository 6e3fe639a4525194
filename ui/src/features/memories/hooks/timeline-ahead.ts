import { AskedAhead } from "@/lib/asked-ahead";
import { core } from "@/platform";
import { useAppStore } from "@/store/app-store";
import type { MediaFilter, MemoryBucketPage, MemoryKind } from "@/types/records";

// The memories screen opens on its timeline: the first page of it is asked for with the
// tab, while the screen is still being drawn (at start that drawing waits behind the
// page's own start-up work).
const firstPages = new AskedAhead<{ kind: MemoryKind; filter: MediaFilter }, MemoryBucketPage>(({ kind, filter }) =>
  core.listMemoryBuckets(kind, filter),
);

// The first page of buckets of a kind under a filter: the one asked ahead when it fits.
export function firstBucketPage(kind: MemoryKind, filter: MediaFilter): Promise<MemoryBucketPage> {
  return firstPages.answerFor({ kind, filter });
}

// Asks ahead each time the tab becomes the memories screen, under the filter it will
// show (`filterNow`; null when it opens on another kind than the timeline); returns the
// call that stops it.
export function askMemoriesOnTab(filterNow: () => MediaFilter | null): () => void {
  const stop = useAppStore.subscribe((state, before) => {
    if (state.tab !== "memories" || before.tab === "memories") return;
    const filter = filterNow();
    if (filter) firstPages.askNow({ kind: "timeline", filter });
  });
  return () => {
    stop();
    firstPages.forget();
  };
}
