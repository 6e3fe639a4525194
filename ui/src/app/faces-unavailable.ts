// Why people cannot be found right now, for the people screen.

import type { AiPrefetchStatus, EnrichmentDone } from "@/types/records";

// The core's failures that say in the user's words what went wrong give the technical
// cause after this; the screen says the rest in the user's language.
const kCauseMark = " Cause: ";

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
  const at = failure.indexOf(kCauseMark);
  return { missing, cause: at < 0 ? failure : failure.slice(at + kCauseMark.length) };
}
