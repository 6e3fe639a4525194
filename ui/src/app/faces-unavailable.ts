// Why people cannot be found right now, for the people screen.

import type { AiPrefetchStatus, EnrichmentDone } from "@/types/records";

// The cause when the face models are missing once the AI preparation has ended (the
// last enrichment's failure when it ended on them, else the preparation's own; "" when
// neither says), or null while they are there or still being prepared.
export function facesUnavailable(status: AiPrefetchStatus | null, lastRun: EnrichmentDone | null): string | null {
  if (!status || status.running || status.faceReady) return null;
  if (lastRun && !lastRun.ok && lastRun.error) return lastRun.error;
  return status.lastError ?? "";
}
