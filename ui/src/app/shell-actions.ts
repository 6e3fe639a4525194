// The shell's actions, handed to screens as callbacks. Each runs commands through the
// platform layer and then writes the stores. Failures are handled as each action
// states: shown in a native alert with the core's text, or dropped with nothing
// changed; none escapes as an unhandled rejection.

import { comparisonOf } from "@/lib/comparison";
import { keepersAfterAnalysis, withManualKeeper } from "@/lib/duplicate-keepers";
import { errorText, failureCode } from "@/lib/error-text";
import { isFilterActive, localFilterMatch } from "@/lib/media-filter";
import { normalizeLanguage } from "@/lib/i18n/languages";
import { switchLanguage, t } from "@/lib/i18n/i18n";
import { shortenPath } from "@/lib/paths";
import { alertText, confirmText, core } from "@/platform";
import { useAppStore } from "@/store/app-store";
import type { UtilityView } from "@/lib/media-filter";
import type { LibraryViewMode } from "@/store/app-store";
import type { AppSettings, DuplicateGroup, EnrichmentMode, MediaFilter, MediaItem, ScanProgress } from "@/types/records";
import type { MediaSource } from "@/lib/media-source";
import {
  currentEffectiveFilter,
  mediaListTickets,
  reloadDepsKey,
  reloadMediaList,
  showSearchResults,
  useGridLists,
} from "./media-list";
import { bumpLibraryVersion, patchShell, shell, type LightboxState } from "./shell-store";

const app = () => useAppStore.getState();

const ignore = () => undefined;

// What the banner shows between starting a job and its first progress event.
export function scanPlaceholder(sessionId: string): ScanProgress {
  return { sessionId, phase: "index", done: 0, total: 0, currentPath: t("scan.startingScan"), itemsPerSec: 0 };
}

export function enrichmentPlaceholder(sessionId: string): ScanProgress {
  return { sessionId, phase: "enrich", done: 0, total: 0, currentPath: t("enrich.startingWorker"), itemsPerSec: 0 };
}

// Stores a started job's placeholder once its start command answered, unless the job
// already told more: its own progress may be shown by then, and a short job may have
// ended (`endsBefore` is the job kind's end count taken before the start), in which
// case a placeholder would stay with nothing left to clear it.
function storeScanPlaceholder(sessionId: string, endsBefore: number): void {
  if (shell().scanEnds !== endsBefore || app().scan?.sessionId === sessionId) return;
  app().setScan(scanPlaceholder(sessionId));
}

function storeEnrichmentPlaceholder(sessionId: string, endsBefore: number): void {
  if (shell().enrichmentEnds !== endsBefore || app().enrichment?.sessionId === sessionId) return;
  app().setEnrichment(enrichmentPlaceholder(sessionId));
}

function showLibraryGrid(): void {
  const a = app();
  a.setTab("library");
  a.setLibraryViewMode("grid");
  a.setCalendarSelectedDate(null);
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
    storeScanPlaceholder(sessionId, endsBefore);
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
  storeScanPlaceholder(sessionId, endsBefore);
}

// Starts the enrichment job; the people screen starts it without leaving its tab.
export async function enrich(mode: EnrichmentMode | null, options: { switchTab?: boolean } = {}): Promise<void> {
  if (app().scan || app().enrichment) return;
  if (options.switchTab ?? true) showLibraryGrid();
  const sessionId = crypto.randomUUID();
  const endsBefore = shell().enrichmentEnds;
  try {
    await core.startLibraryEnrichment(sessionId, mode);
    storeEnrichmentPlaceholder(sessionId, endsBefore);
  } catch (error) {
    void alertText(errorText(error));
  }
}

// Runs the library search box's query; its result stands until the next reload.
export async function search(): Promise<void> {
  const query = app().searchQuery.trim();
  if (query === "") {
    patchShell({ libraryFiltersActive: false });
    await reloadMediaList().catch(ignore);
    return;
  }
  app().setLibraryViewMode("grid");
  app().setCalendarSelectedDate(null);
  patchShell({ loading: true });
  const ticket = mediaListTickets.issue();
  try {
    showSearchResults(ticket, await core.searchMedia(query));
  } catch {
    // A failed search leaves the list as it was.
  } finally {
    patchShell({ loading: false });
  }
}

export async function removeFolder(path: string, purge: boolean): Promise<void> {
  const question = t(purge ? "confirm.removeFolderPurge" : "confirm.removeFolderKeep", { path: shortenPath(path) });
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

// Merges a change into the settings and saves the whole object; the store changes
// only once the save succeeded. False when nothing was saved.
// Saves of the settings, one after another.
let settingsSaves: Promise<unknown> = Promise.resolve();

// Each change is merged into the settings as the saves before it left them, and saved
// after them: merged at once, a second quick change was built on the settings from
// before the first one landed and saved over it.
export function patchSettings(patch: Partial<AppSettings>): Promise<boolean> {
  const save = settingsSaves.then(async () => {
    const current = app().settings;
    if (!current) return false;
    const next = { ...current, ...patch };
    try {
      await core.saveSettings(next);
    } catch {
      return false;
    }
    app().setSettings(next);
    return true;
  });
  settingsSaves = save;
  return save;
}

export async function reloadSettings(): Promise<void> {
  try {
    app().setSettings(await core.getSettings());
  } catch {
    // The settings on screen stay as they were.
  }
}

// Saves the language and then shows the interface in it.
export async function changeLanguage(code: string): Promise<void> {
  const language = normalizeLanguage(code);
  if (await patchSettings({ language })) switchLanguage(language);
}

export async function acceptAgreement(): Promise<void> {
  await patchSettings({ eulaAccepted: true });
}

export async function finishOnboarding(): Promise<void> {
  if (await patchSettings({ onboardingDone: true })) app().setOnboardingOpen(false);
}

export function resetOnboarding(): void {
  app().setOnboardingOpen(true);
}

// Undoes one recorded file operation (the newest undoable one for null).
export async function undo(manifestId: string | null): Promise<void> {
  patchShell({ loading: true });
  try {
    await core.undoManifest(manifestId);
    bumpLibraryVersion();
    await reloadMediaList();
    patchShell({ manifests: await core.listOperationManifests(12) });
  } catch (error) {
    void alertText(errorText(error));
  } finally {
    patchShell({ loading: false });
  }
}

function replaceItem(list: MediaItem[], item: MediaItem): MediaItem[] {
  return list.map((x) => (x.id === item.id ? item : x));
}

// The browsed lists the shell shows: the grids' sources and the viewer's.
function browsedSources(): MediaSource[] {
  const lists = useGridLists.getState();
  const lightbox = shell().lightbox;
  const sources = [lists.library?.source, lists.time?.source, lightbox && "source" in lightbox ? lightbox.source : undefined];
  return [...new Set(sources.filter((s): s is MediaSource => s !== undefined))];
}

// Gives the browsed lists that hold the item at hand its changed copy.
function changeBrowsed(id: number, change: (item: MediaItem) => MediaItem): void {
  for (const source of browsedSources()) {
    const position = source.positionOf(id);
    const item = position >= 0 ? source.at(position) : undefined;
    if (item) source.replaceItem(change(item));
  }
}

export async function toggleProtection(id: number, value: boolean): Promise<void> {
  try {
    await core.setProtected(id, value);
  } catch {
    return; // nothing changed in the catalogue, so nothing changes on screen
  }
  const a = app();
  const mark = (item: MediaItem) => (item.id === id ? { ...item, isProtected: value } : item);
  a.setItems(a.items.map(mark));
  if (a.selected?.id === id) a.setSelected(mark(a.selected));
  changeBrowsed(id, mark);
  const lightbox = shell().lightbox;
  if (lightbox && "items" in lightbox) patchShell({ lightbox: { ...lightbox, items: lightbox.items.map(mark) } });
  await reloadMediaList().catch(ignore);
}

async function stillMatches(item: MediaItem): Promise<boolean> {
  const filter = currentEffectiveFilter();
  const local = localFilterMatch(item, filter);
  if (local !== "verify_db") return local === "match";
  const a = app();
  const found = await core.getMediaFiltered({
    offset: 0,
    limit: 2,
    sortBy: a.sortBy,
    ascending: a.sortAsc,
    filter: { ...filter, idIn: [item.id] },
  });
  return found.some((x) => x.id === item.id);
}

// Takes in an item a command returned: it replaces its old copy where it is shown, or
// leaves the list, the selection and the viewer when it no longer matches the filter.
export async function updateItem(item: MediaItem): Promise<void> {
  bumpLibraryVersion();
  const matches = await stillMatches(item).catch(() => true);
  const a = app();
  const lightbox = shell().lightbox;
  if (matches) {
    a.setItems(replaceItem(a.items, item));
    if (a.selected?.id === item.id) a.setSelected(item);
    changeBrowsed(item.id, () => item);
    if (lightbox && "items" in lightbox) patchShell({ lightbox: { ...lightbox, items: replaceItem(lightbox.items, item) } });
  } else {
    a.setItems(a.items.filter((x) => x.id !== item.id));
    if (a.librarySelectedIds.includes(item.id)) a.toggleLibrarySelectedId(item.id);
    if (a.selected?.id === item.id) a.setSelected(null);
    // A browsed list loses the item with the reload below; the viewer then shows what
    // came into its place (viewer-host.tsx).
    if (lightbox && "items" in lightbox) patchShell({ lightbox: withoutItem(lightbox, item.id) });
  }
  await reloadMediaList().catch(ignore);
}

// The viewer's state once an item left its list: closed when none is left, else on the
// same item, or at the same position when the shown item was the one removed.
export function withoutItem(lightbox: { items: MediaItem[]; index: number }, id: number) {
  const shownId = lightbox.items[lightbox.index]?.id;
  const items = lightbox.items.filter((x) => x.id !== id);
  if (items.length === 0) return null;
  const index = shownId === id ? Math.min(lightbox.index, items.length - 1) : items.findIndex((x) => x.id === shownId);
  return { items, index: Math.max(0, index) };
}

export function openLightbox(items: MediaItem[], target: number | MediaItem, detached?: { onFacesUpdated: () => void }): void {
  const index = typeof target === "number" ? target : items.findIndex((x) => x.id === target.id);
  if (index < 0 || index >= items.length) return;
  patchShell({ lightbox: detached ? { items, index, detached } : { items, index } });
}

// The viewer over a browsed list, at a position of it.
export function openBrowsedLightbox(source: MediaSource, position: number): void {
  if (position < 0 || position >= source.total()) return;
  patchShell({ lightbox: { source, index: position } });
}

export function closeLightbox(): void {
  patchShell({ lightbox: null });
}

// Shows the library filtered as another screen asks.
export async function openFilteredLibrary(filter: MediaFilter): Promise<void> {
  await changeAndReload(() => {
    app().setLibraryFilter(filter);
    patchShell({ libraryFiltersActive: isFilterActive(filter) });
    showLibraryGrid();
  });
}

// Runs the duplicate analysis with the current threshold.
export async function analyzeDuplicates(): Promise<void> {
  patchShell({ loading: true, dupFeedback: null, dupAnalyzeProgress: { phase: "loading", current: 0, total: 1 } });
  const version = shell().libraryVersion;
  try {
    const groups = await core.getDuplicateGroups(app().dupThreshold);
    app().setDuplicates(groups);
    // Keepers the user chose stay chosen; every other group starts on its suggestion.
    patchShell({ duplicateKeepers: keepersAfterAnalysis(groups, shell().manualKeeperIds), dupesAnalyzed: true, dupesVersion: version });
  } catch {
    // The previous groups stay; the screen shows no message for a failed analysis. It
    // is not tried again for the same library by itself.
    if (shell().dupesVersion !== null) patchShell({ dupesVersion: version });
  } finally {
    patchShell({ loading: false, dupAnalyzeProgress: null });
  }
}

export function setDupThreshold(threshold: number): void {
  app().setDupThreshold(threshold);
  patchShell({ dupesAnalyzed: false });
}

// The people overview and the face counts it is shown with; a failed count keeps the
// last one. The counts are asked for first: the core answers in order, and they are
// quick where grouping the faces is not.
export async function loadTrombinoscope(): Promise<void> {
  patchShell({ trombiLoading: true });
  const [figures, rows] = await Promise.all([
    core.peopleFigures(currentEffectiveFilter()).catch(() => null),
    core.faceListTrombinoscope().catch(() => []),
  ]);
  patchShell({ trombiRows: rows, trombiLoading: false, ...(figures ? { peopleFigures: figures } : {}) });
}

export async function loadPeople(): Promise<void> {
  patchShell({ people: await core.faceListPeople().catch(() => []) });
}

export function toggleHelp(): void {
  patchShell({ helpOpen: !shell().helpOpen });
}

// Runs a change of the state the media list follows, then reloads the list unless the
// change itself made the reload effect run (so one change asks the core once).
export async function changeAndReload(change: () => void): Promise<void> {
  const before = reloadDepsKey();
  change();
  if (reloadDepsKey() === before) await reloadMediaList().catch(ignore);
}

// The library's filter, marked active or not, and the list it gives.
export async function applyLibraryFilter(filter: MediaFilter, active: boolean): Promise<void> {
  await changeAndReload(() => {
    app().setLibraryFilter(filter);
    patchShell({ libraryFiltersActive: active });
  });
}

// The way back from a search or filter that matched nothing: the whole library.
export async function showAllMedia(): Promise<void> {
  await changeAndReload(() => {
    app().setSearchQuery("");
    app().setLibraryFilter({});
    app().setLibraryUtilityView("everything");
    patchShell({ libraryFiltersActive: false });
  });
}

export async function setLibraryUtilityView(view: UtilityView): Promise<void> {
  await changeAndReload(() => app().setLibraryUtilityView(view));
}

export async function setSort(sortBy: string, ascending: boolean): Promise<void> {
  await changeAndReload(() => app().setSort(sortBy, ascending));
}

// Switching views closes any open folder.
export async function setLibraryViewMode(mode: LibraryViewMode): Promise<void> {
  await changeAndReload(() => {
    app().setLibraryViewMode(mode);
    app().setLibraryOpenFolder(null);
    app().setCalendarSelectedDate(null);
  });
}

// Opens a folder group of the folders view, or goes back to the groups with null.
export async function openLibraryFolder(label: string | null): Promise<void> {
  await changeAndReload(() => app().setLibraryOpenFolder(label));
}

// The onboarding's priorities, saved into the settings.
export function savePriorities(priorities: Partial<AppSettings>): Promise<boolean> {
  return patchSettings(priorities);
}

// The clean-up screen, with the duplicate analysis started when nothing is loaded.
export function startCleanup(): void {
  app().setTab("cleanup");
  if (app().duplicates.length === 0 && !shell().loading) void analyzeDuplicates();
}

export function openMemories(seed: "moments" | "places"): void {
  patchShell({ memoriesSeed: seed });
  app().setTab("memories");
}

// The library filtered by one scene label, on top of the current filter.
export async function openTopScene(label: string): Promise<void> {
  if (label.trim() === "") return;
  await openFilteredLibrary({ ...app().libraryFilter, smartLabel: label });
}

// The export screen with the current filter as its criteria and the selected items
// brought into view; nothing happens without a selection.
export function exportSelection(): void {
  if (app().librarySelectedIds.length === 0) return;
  const criteria = { ...currentEffectiveFilter() };
  delete criteria.idIn;
  patchShell({ exportCriteria: criteria, exportSelectionFocus: shell().exportSelectionFocus + 1 });
  app().setTab("export");
}

export async function reloadUserTags(): Promise<void> {
  const selected = app().selected;
  patchShell({ userTags: selected ? await core.listUserTags(selected.id).catch(() => []) : [] });
}

export function setTagDraft(tagDraft: string): void {
  patchShell({ tagDraft });
}

export function lightboxCount(lightbox: LightboxState): number {
  return "items" in lightbox ? lightbox.items.length : lightbox.source.total();
}

export function showLightboxItem(index: number): void {
  const lightbox = shell().lightbox;
  if (!lightbox || index < 0 || index >= lightboxCount(lightbox)) return;
  patchShell({ lightbox: { ...lightbox, index } });
}

// After a face or manual-link change in the viewer: the list and the people.
export async function refreshAfterFaces(): Promise<void> {
  await Promise.all([reloadMediaList().catch(ignore), loadPeople()]);
}

// The side-by-side comparison of a duplicate group, from its chosen keeper.
export function openComparator(group: DuplicateGroup): void {
  const comparison = comparisonOf(group, shell().duplicateKeepers[group.id]);
  if (comparison) patchShell({ comparator: { group, left: comparison.left, right: comparison.right } });
}

export function closeComparator(): void {
  patchShell({ comparator: null });
}

// Records the keeper chosen for a group; no file is touched. The choice is the user's,
// so later analyses keep it.
export function setDuplicateKeeper(groupId: string, keeperId: number): void {
  const group = app().duplicates.find((g) => g.id === groupId);
  patchShell({
    duplicateKeepers: { ...shell().duplicateKeepers, [groupId]: keeperId },
    manualKeeperIds: group ? withManualKeeper(shell().manualKeeperIds, group, keeperId) : shell().manualKeeperIds,
  });
}
