import { describe, expect, it } from "vitest";
import { makeItem } from "@/testing/data";
import { blurryQueue, blurryReasons, kEmptyQueue, kQueuePage, nextOffset, queueTotal, withFirstHandled, withPage } from "./review-queues";

describe("blurryQueue", () => {
  it("keeps scores below the threshold, softest first", () => {
    const items = [makeItem(1, { blurScore: 2.5 }), makeItem(2, { blurScore: 3 }), makeItem(3, { blurScore: 0.4 }), makeItem(4, { blurScore: null })];
    expect(blurryQueue(items).map((i) => i.id)).toEqual([3, 1]);
  });
});

describe("blurryReasons", () => {
  // A lone dated photo was said to be missing its capture date.
  it.each([
    ["a dated photo", "2024-05-01T10:00:00", false],
    ["an undated photo", null, true],
  ])("marks sharpness and resolution for a queue of one, and the date only for %s", (_name, capturedAt, missingDate) => {
    const only = makeItem(1, { blurScore: 2, capturedAt });
    expect(blurryReasons(only, [only])).toEqual({ lowestSharpness: true, lowResolution: true, missingDate });
  });

  it("judges an item against the quarter of lowest scores and the median resolution", () => {
    const queue = [0.1, 0.5, 1, 2].map((score, i) => makeItem(i + 1, { blurScore: score, width: 100 * (i + 1), height: 100 }));
    // Index floor(0.25 × 4) = 1 of the ascending scores is 0.5; index 2 of the resolutions is 30,000.
    expect(blurryReasons(queue[1], queue)).toEqual({ lowestSharpness: true, lowResolution: true, missingDate: false });
    expect(blurryReasons({ ...queue[3], capturedAt: null }, queue)).toEqual({ lowestSharpness: false, lowResolution: false, missingDate: true });
  });
});

describe("a review queue asked for page by page", () => {
  const page = (from: number, count: number) => Array.from({ length: count }, (_, k) => makeItem(from + k, { blurScore: 1 }));

  it("starts the next page where the core's answer now continues, having lost the reviewed", () => {
    let queue = withPage(kEmptyQueue, "blurry", page(1, kQueuePage.blurry));
    expect(queue.exhausted).toBe(false);
    for (let k = 0; k < 790; k += 1) queue = withFirstHandled(queue);
    // 800 were answered, 790 of them kept or archived since: they left the answer.
    expect(nextOffset(queue)).toBe(10);
    expect(queue.items[0].id).toBe(791);
    queue = withPage(queue, "blurry", [...page(791, 10), ...page(801, 257)]);
    expect(queue.items).toHaveLength(267);
    expect(queue.exhausted).toBe(true);
  });

  it.each([
    ["the card's count less those reviewed", 1057, 3, 1054],
    ["never fewer than the queue holds", 2, 0, 5],
  ])("counts %s", (_name, cardCount, handled, total) => {
    let queue = withPage(kEmptyQueue, "large_video", page(1, 5 + handled));
    for (let k = 0; k < handled; k += 1) queue = withFirstHandled(queue);
    expect(queueTotal(queue, cardCount)).toBe(total);
  });
});
