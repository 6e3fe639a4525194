// The guided reviews' queues: blurry photos and large videos, asked of the core with
// the same thresholds the clean-up figures use, page by page, so that a queue holds
// every candidate its card counts; and why a blurry photo is offered.

import type { MediaItem, MediaQuery } from "@/types/records";

// A photo scoring below this is blurry (the score runs 0 to 100; sharp camera photos
// score from about 5 up). The core counts blurry photos with the same threshold.
export const kBlurryBelow = 3.0;
export const kLargeVideoBytes = 80 * 1024 * 1024;
export const kLargeVideoSecs = 30;

export type FlowKind = "blurry" | "large_video" | "burst";

export type QueueKind = "blurry" | "large_video";

// How many candidates one page of a queue asks for.
export const kQueuePage: Record<QueueKind, number> = { blurry: 800, large_video: 400 };

// A page of the queue from `offset` on: the softest photos first, the largest videos
// first.
export function queueQuery(kind: QueueKind, offset: number): MediaQuery {
  if (kind === "blurry") {
    return {
      offset,
      limit: kQueuePage.blurry,
      sortBy: "blur",
      ascending: true,
      filter: { mediaType: "photo", maxBlur: kBlurryBelow, isProtected: false },
    };
  }
  return {
    offset,
    limit: kQueuePage.large_video,
    sortBy: "size",
    ascending: false,
    filter: { mediaType: "video", minVideoSizeBytes: kLargeVideoBytes, minDurationSecs: kLargeVideoSecs, isProtected: false },
  };
}

// The blurry queue from the core's answer: scores below the threshold, softest first.
export function blurryQueue(items: MediaItem[]): MediaItem[] {
  return items
    .filter((item) => typeof item.blurScore === "number" && item.blurScore < kBlurryBelow)
    .sort((a, b) => (a.blurScore ?? 0) - (b.blurScore ?? 0));
}

export interface QueueState {
  items: MediaItem[];
  // Candidates the core has answered with so far, and those the review took out of its
  // answer since (kept as favourites, or archived): the next page starts at their
  // difference.
  fetched: number;
  handled: number;
  // The core has no more.
  exhausted: boolean;
}

export const kEmptyQueue: QueueState = { items: [], fetched: 0, handled: 0, exhausted: false };

// The queue with a page the core answered appended: what it already holds is not taken
// twice (a favourite whose mark failed stays in the core's answer).
export function withPage(queue: QueueState, kind: QueueKind, page: MediaItem[]): QueueState {
  const held = new Set(queue.items.map((item) => item.id));
  const fresh = (kind === "blurry" ? blurryQueue(page) : page).filter((item) => !held.has(item.id));
  return {
    items: [...queue.items, ...fresh],
    fetched: queue.fetched + page.length,
    handled: queue.handled,
    exhausted: page.length < kQueuePage[kind],
  };
}

// The queue with its first item reviewed.
export function withFirstHandled(queue: QueueState): QueueState {
  return { ...queue, items: queue.items.slice(1), handled: queue.handled + 1 };
}

// Where the next page starts.
export const nextOffset = (queue: QueueState) => Math.max(0, queue.fetched - queue.handled);

// A page is asked for when the queue runs this low.
export const kRefillBelow = 20;

// How many the queue holds in all, as "1 of N" says it: the card's count of candidates
// less those reviewed, and never fewer than the queue holds already.
export function queueTotal(queue: QueueState, cardCount: number): number {
  return Math.max(queue.items.length, cardCount - queue.handled);
}

export interface BlurryReasons {
  lowestSharpness: boolean;
  lowResolution: boolean;
  missingDate: boolean;
}

const ascending = (values: number[]) => [...values].sort((a, b) => a - b);

// Why a photo is in the blurry queue, judged against the rest of it: among the lowest
// quarter of scores, at most the median resolution. A queue of fewer than two gives
// nothing to compare, so both hold. A missing capture time is the item's own, whatever
// the queue: a dated photo is never said to lack its date.
export function blurryReasons(item: MediaItem, queue: MediaItem[]): BlurryReasons {
  const missingDate = !item.capturedAt;
  if (queue.length < 2) return { lowestSharpness: true, lowResolution: true, missingDate };
  const scores = ascending(queue.map((x) => x.blurScore ?? 0));
  const resolutions = ascending(queue.map((x) => (x.width ?? 0) * (x.height ?? 0)));
  const quarter = scores[Math.floor(0.25 * scores.length)];
  const median = resolutions[Math.floor(resolutions.length / 2)];
  return {
    lowestSharpness: (item.blurScore ?? 0) <= quarter + 0.000001,
    lowResolution: (item.width ?? 0) * (item.height ?? 0) <= median,
    missingDate,
  };
}

export const kFlowRecipeIds: Record<FlowKind, string> = {
  blurry: "cleanup_blurry",
  large_video: "cleanup_large_video",
  burst: "cleanup_burst",
};
