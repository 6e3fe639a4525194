// The core's events the interface follows, with their payloads.

import { host, type Unlisten } from "./host";
import type {
  AiPrefetchStatus,
  DupAnalyzeProgress,
  EnrichmentDone,
  FileOperationWarning,
  ModelDownloadProgress,
  ScanDone,
  ScanProgress,
  ScanSeeded,
  ShellDialog,
  ShellDialogClosed,
} from "@/types/records";

export interface CoreEvents {
  "scan-progress": ScanProgress;
  "scan-seeded": ScanSeeded;
  "scan-done": ScanDone;
  "enrichment-progress": ScanProgress;
  "enrichment-done": EnrichmentDone;
  "library-files-changed": unknown;
  "model-download-progress": ModelDownloadProgress;
  "ai-prefetch-done": AiPrefetchStatus;
  "dup-analyze-progress": DupAnalyzeProgress;
  "shell-dialog": ShellDialog;
  "shell-dialog-closed": ShellDialogClosed;
  "file-operation-warning": FileOperationWarning;
}

export type CoreEventName = keyof CoreEvents;

// Calls handler with each payload of the event until the returned function is called.
export function onCoreEvent<E extends CoreEventName>(
  name: E,
  handler: (payload: CoreEvents[E]) => void,
): Unlisten {
  return host().listen<CoreEvents[E]>(name, (event) => handler(event.payload));
}
