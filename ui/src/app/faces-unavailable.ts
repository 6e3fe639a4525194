// Why people cannot be found right now, for the people screen.

import { technicalCause } from "@/lib/technical-cause";
import type { AiPrefetchStatus, EnrichmentDone } from "@/types/records";

// What is missing: a Python on the computer (the user installs it), the Python packages
// or the face models (downloads to try again).
export type MissingForFaces = "python" | "packages" | "models";

export interface FacesUnavailable {
  missing: MissingForFaces;
  // The technical cause, "" when none was told.
  cause: string;
}

// What keeps people from being found once the AI preparation has ended, with its cause
// (the last enrichment's failure when it ended on it, else the preparation's own), or
// null while everything is there or still being prepared.
export function facesUnavailable(status: AiPrefetchStatus | null, lastRun: EnrichmentDone | null): FacesUnavailable | null {
  if (!status || status.running) return null;
  let missing: MissingForFaces;
  if (!status.pythonReady) missing = status.pythonMissing ? "python" : "packages";
  else if (!status.faceReady) missing = "models";
  else return null;
  const failure = lastRun && !lastRun.ok && lastRun.error ? lastRun.error : (status.lastError ?? "");
  return { missing, cause: technicalCause(failure) };
}
