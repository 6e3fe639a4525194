// The guided reviews' queues: blurry photos and large videos, asked of the core with
// the same thresholds the clean-up figures use, and why a blurry photo is offered.

import type { MediaItem, MediaQuery } from "@/types/records";

// A photo scoring below this is blurry (the score runs 0 to 100; sharp camera photos
// score from about 5 up). The core counts blurry photos with the same threshold.
export const kBlurryBelow = 3.0;
export const kLargeVideoBytes = 80 * 1024 * 1024;
export const kLargeVideoSecs = 30;

export type FlowKind = "blurry" | "large_video" | "burst";

export const kBlurryQuery: MediaQuery = {
  offset: 0,
  limit: 800,
  sortBy: "captured_at",
  ascending: false,
  filter: { mediaType: "photo", maxBlur: kBlurryBelow, isProtected: false },
};

export const kLargeVideoQuery: MediaQuery = {
  offset: 0,
  limit: 400,
  sortBy: "size",
  ascending: false,
  filter: { mediaType: "video", minVideoSizeBytes: kLargeVideoBytes, minDurationSecs: kLargeVideoSecs, isProtected: false },
};

// The blurry queue from the core's answer: scores below the threshold, softest first.
export function blurryQueue(items: MediaItem[]): MediaItem[] {
  return items
    .filter((item) => typeof item.blurScore === "number" && item.blurScore < kBlurryBelow)
    .sort((a, b) => (a.blurScore ?? 0) - (b.blurScore ?? 0));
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
