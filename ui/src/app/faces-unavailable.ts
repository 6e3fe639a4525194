// Why people cannot be found right now, for the people screen.

import type { AiPrefetchStatus, EnrichmentDone } from "@/types/records";

// The core's failures that say in the user's words what went wrong give the technical
// cause after this; the screen says the rest in the user's language.
const kCauseMark = " Cause: ";

// The cause when the face models are missing once the AI preparation has ended (the
// last enrichment's failure when it ended on them, else the preparation's own; "" when
// neither says), or null while they are there or still being prepared.
export function facesUnavailable(status: AiPrefetchStatus | null, lastRun: EnrichmentDone | null): string | null {
  if (!status || status.running || status.faceReady) return null;
  const failure = lastRun && !lastRun.ok && lastRun.error ? lastRun.error : (status.lastError ?? "");
  const at = failure.indexOf(kCauseMark);
  return at < 0 ? failure : failure.slice(at + kCauseMark.length);
}
