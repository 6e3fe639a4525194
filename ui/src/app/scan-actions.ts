// Adding and removing library folders, and starting the scan and enrichment jobs.
// A failure the user must know of is shown in a native alert with the core's text;
// none escapes as an unhandled rejection.

import { errorText, failureCode } from "@/lib/error-text";
import { t } from "@/lib/i18n/i18n";
import { isolatedPath, shortenPath } from "@/lib/paths";
import { alertText, confirmText, core } from "@/platform";
import { useAppStore } from "@/store/app-store";
import type { EnrichmentMode, ScanProgress } from "@/types/records";
import { showLibraryGrid } from "./library-view-actions";
import { reloadMediaList } from "./media-list";
import { bumpLibraryVersion, shell } from "./shell-store";

const app = () => useAppStore.getState();

const ignore = () => undefined;

// What the banner shows between starting a job and its first progress event.
function startingScanProgress(sessionId: string): ScanProgress {
  return { sessionId, phase: "index", done: 0, total: 0, currentPath: t("scan.startingScan"), itemsPerSec: 0 };
}

function startingEnrichmentProgress(sessionId: string): ScanProgress {
  return { sessionId, phase: "enrich", done: 0, total: 0, currentPath: t("enrich.startingWorker"), itemsPerSec: 0 };
}

// Shows a started job's "starting" progress once its start command answered, unless the job
// already told more: its own progress may be shown by then, and a short job may have
// ended (`endsBefore` is the job kind's end count taken before the start), in which
// case that progress would stay with nothing left to clear it.
function showScanStarting(sessionId: string, endsBefore: number): void {
  if (shell().scanEnds !== endsBefore || app().scan?.sessionId === sessionId) return;
  app().setScan(startingScanProgress(sessionId));
}

function showEnrichmentStarting(sessionId: string, endsBefore: number): void {
  if (shell().enrichmentEnds !== endsBefore || app().enrichment?.sessionId === sessionId) return;
  app().setEnrichment(startingEnrichmentProgress(sessionId));
}

async function pickFolder(): Promise<string | null> {
  try {
    return await core.pickFolder();
  } catch {
    return null;
  }
}

async function refreshRoots(): Promise<string[]> {
  const roots = await core.listLibraryFolders();
  app().setRoots(roots);
  return roots;
}

// Picks a folder, adds it and starts its scan. False when nothing was added.
export async function addFolder(): Promise<boolean> {
  const path = await pickFolder();
  if (!path) return false;
  showLibraryGrid();
  try {
    await core.addLibraryFolder(path);
  } catch (error) {
    void alertText(errorText(error));
    return false;
  }
  await refreshRoots().catch(ignore); // the folder is added; the list catches up on the next refresh
  const sessionId = crypto.randomUUID();
  const endsBefore = shell().scanEnds;
  try {
    await core.startScan([path], sessionId);
    showScanStarting(sessionId, endsBefore);
  } catch (error) {
    // The running scan already covers the library; the new folder joins the next one.
    if (failureCode(error) !== "scan_running") void alertText(errorText(error));
  }
  return true;
}

// Scans every library folder, asking for a first folder when there is none.
export async function scanLibrary(): Promise<void> {
  if (app().enrichment) return;
  showLibraryGrid();
  let paths = app().roots;
  if (paths.length === 0) {
    const picked = await pickFolder();
    if (!picked) return;
    try {
      await core.addLibraryFolder(picked);
      paths = await refreshRoots();
    } catch (error) {
      void alertText(errorText(error));
      return;
    }
    if (paths.length === 0) return;
  }
  const sessionId = crypto.randomUUID();
  const endsBefore = shell().scanEnds;
  try {
    await core.startScan(paths, sessionId);
  } catch {
    return; // the running job's banner already tells why nothing started
  }
  showScanStarting(sessionId, endsBefore);
}

// Starts the enrichment job; the people screen starts it without leaving its tab.
export async function enrich(mode: EnrichmentMode | null, options: { switchTab?: boolean } = {}): Promise<void> {
  if (app().scan || app().enrichment) return;
  if (options.switchTab ?? true) showLibraryGrid();
  const sessionId = crypto.randomUUID();
  const endsBefore = shell().enrichmentEnds;
  try {
    await core.startLibraryEnrichment(sessionId, mode);
    showEnrichmentStarting(sessionId, endsBefore);
  } catch (error) {
    void alertText(errorText(error));
  }
}

export async function removeFolder(path: string, purge: boolean): Promise<void> {
  const question = t(purge ? "confirm.removeFolderPurge" : "confirm.removeFolderKeep", { path: isolatedPath(shortenPath(path)) });
  if (!(await confirmText(question))) return;
  try {
    await core.removeLibraryFolder(path, purge);
    if (purge) bumpLibraryVersion();
    await refreshRoots();
    if (purge) app().setSelected(null);
    await reloadMediaList();
  } catch (error) {
    void alertText(errorText(error));
  }
}
