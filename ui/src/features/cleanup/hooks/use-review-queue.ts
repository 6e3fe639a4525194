import { useCallback, useEffect, useState } from "react";
import { errorText } from "@/lib/error-text";
import { core } from "@/platform";
import { kEmptyQueue, kRefillBelow, nextOffset, queueQuery, withFirstHandled, withPage, type QueueKind, type QueueState } from "../review-queues";

export interface ReviewQueue {
  // Null until the first page is in.
  queue: QueueState | null;
  loadError: string | null;
  // Takes the first item out of the queue once it has been reviewed.
  handleFirst: () => void;
}

// A guided review's queue, asked of the core a page at a time: the next page is asked
// for whenever the queue runs low, so the review reaches every candidate its card
// counts, not only the first page's.
export function useReviewQueue(kind: QueueKind): ReviewQueue {
  const [queue, setQueue] = useState<QueueState | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const needsPage = queue === null || (!queue.exhausted && queue.items.length < kRefillBelow);
  const offset = queue === null ? 0 : nextOffset(queue);

  useEffect(() => {
    if (!needsPage || loadError) return;
    let alive = true;
    core
      .getMediaFiltered(queueQuery(kind, offset))
      .then((page) => alive && setQueue((current) => withPage(current ?? kEmptyQueue, kind, page)))
      .catch((error) => alive && setLoadError(errorText(error)));
    return () => {
      alive = false;
    };
  }, [kind, needsPage, offset, loadError]);

  const handleFirst = useCallback(() => setQueue((current) => (current ? withFirstHandled(current) : current)), []);
  return { queue, loadError, handleFirst };
}
