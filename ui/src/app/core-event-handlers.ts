// What the shell does on each core event. Progress events store their payload and ask
// for a throttled reload; events that end a job or report changed files force one.

import { t } from "@/lib/i18n/i18n";
import type { ReloadThrottle } from "@/lib/reload-throttle";
import { alertText, core, type CoreEvents } from "@/platform";
import { useAppStore } from "@/store/app-store";
import { loadPeople, loadTrombinoscope } from "./people-actions";
import { bumpLibraryVersion, patchShell, shell } from "./shell-store";

type Handlers = { [E in keyof CoreEvents]?: (payload: CoreEvents[E]) => void };

const app = () => useAppStore.getState();
const ignore = () => undefined;

async function loadHomeStats(): Promise<void> {
  const stats = await core.homeStats().catch(() => null);
  if (stats) patchShell({ homeStats: stats });
}

async function loadDiskUsage(): Promise<void> {
  const usage = await core.diskUsageForRoots().catch(() => null);
  if (usage) patchShell({ diskUsage: usage });
}

const bumpMapNonce = () => patchShell({ mapRefreshNonce: shell().mapRefreshNonce + 1 });

// Handlers of the scan, enrichment and file-watcher events.
export function libraryEventHandlers(throttle: ReloadThrottle): Handlers {
  const recomputeScores = () =>
    core
      .recomputeOrganizationScores()
      .then(() => throttle.request(true))
      .catch(ignore);
  return {
    "scan-progress": (payload) => {
      app().setScan(payload);
      throttle.request();
    },
    "scan-seeded": (payload) => {
      const stored = app().scan;
      if (!stored || stored.sessionId === payload.sessionId) {
        app().setScan({
          sessionId: payload.sessionId,
          phase: stored?.phase || "index",
          done: stored?.done || 0,
          total: payload.total,
          currentPath: stored?.currentPath || t("scan.startingScan"),
          itemsPerSec: stored?.itemsPerSec || 0,
        });
      }
      bumpLibraryVersion();
      throttle.request(true);
    },
    "scan-done": (payload) => {
      app().setScan(null);
      patchShell({ scanSummary: payload, scanEnds: shell().scanEnds + 1 });
      bumpLibraryVersion();
      bumpMapNonce();
      throttle.request(true);
      void loadHomeStats();
      void loadDiskUsage();
      void recomputeScores();
    },
    "enrichment-progress": (payload) => {
      app().setEnrichment(payload);
      throttle.request();
    },
    "enrichment-done": (payload) => {
      app().setEnrichment(null);
      patchShell({ enrichmentSummary: payload, enrichmentEnds: shell().enrichmentEnds + 1 });
      bumpLibraryVersion();
      bumpMapNonce();
      throttle.request(true);
      void loadPeople();
      void loadTrombinoscope();
      void loadHomeStats();
      void recomputeScores();
      // Whether the face models are there now, for the people screen to say why no one
      // was found.
      core
        .aiPrefetchStatus()
        .then((aiStatus) => patchShell({ aiStatus }))
        .catch(ignore);
    },
    // Files the watcher indexed change the library's totals too, not only the list.
    "library-files-changed": () => {
      bumpLibraryVersion();
      throttle.request(true);
      void loadHomeStats();
    },
    "dup-analyze-progress": (payload) => {
      patchShell({ dupAnalyzeProgress: payload.phase === "done" ? null : payload });
    },
    // The operation answered what it did; this is the part the core finishes later.
    "file-operation-warning": (payload) => {
      void alertText(payload.text);
    },
  };
}

// Handlers of the AI preparation's events.
export function aiEventHandlers(): Handlers {
  return {
    "model-download-progress": (payload) => patchShell({ downloadProgress: payload }),
    "ai-prefetch-done": (payload) => patchShell({ aiStatus: payload, downloadProgress: null }),
  };
}
