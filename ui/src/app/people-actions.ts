// The shell's actions for the people screen.

import { core } from "@/platform";
import { useAppStore } from "@/store/app-store";
import type { MediaFilter } from "@/types/records";
import { setExportCriteria } from "./export-actions";
import { changeAndReload, openFilteredLibrary } from "./library-view-actions";
import { currentEffectiveFilter, reloadMediaList } from "./media-list";
import { patchShell, shell } from "./shell-store";

const ignore = () => undefined;
const app = () => useAppStore.getState();

// The current library filter narrowed to one person.
function personFilter(personId: number): MediaFilter {
  const filter: MediaFilter = { ...app().libraryFilter, personId };
  delete filter.personIds;
  return filter;
}

export async function showPersonInLibrary(personId: number): Promise<void> {
  await openFilteredLibrary(personFilter(personId));
}

// The person's media on the time screen, from its latest month.
export async function showPersonMemories(personId: number): Promise<void> {
  const filter = personFilter(personId);
  await changeAndReload(() => {
    app().setLibraryFilter(filter);
    patchShell({ libraryFiltersActive: true });
    app().setCalendarSelectedDate(null);
    app().setTab("time");
  });
}

export async function exportPerson(personId: number): Promise<void> {
  app().setLibraryFilter(personFilter(personId));
  setExportCriteria({ ...(shell().exportCriteria ?? {}), personId });
  app().setTab("export");
  await reloadMediaList().catch(ignore);
}

// The library showing every photo with people in it.
export async function showFamilyTrips(): Promise<void> {
  const filter: MediaFilter = { ...app().libraryFilter, hasPeople: true };
  delete filter.personId;
  await openFilteredLibrary(filter);
}

// After names, merges or deletions: the people, the wall and the list.
export async function refreshAfterNaming(): Promise<void> {
  await Promise.all([loadPeople(), loadTrombinoscope(), reloadMediaList().catch(ignore)]);
}

// The people overview and the face counts it is shown with; a failed count keeps the
// last one. The counts are asked for first and shown as they come: they are quick where
// grouping the faces is not, and the screen's figures need not wait for its wall. The
// wall is first shown as the groups the core keeps show it, and the overview is asked
// for only when faces came since they were grouped: grouping takes seconds at a million
// items, most often while the enrichment finds faces. Of loads side by side only the
// last asked is shown.
let trombinoscopeAsked = 0;

export async function loadTrombinoscope(): Promise<void> {
  const ticket = ++trombinoscopeAsked;
  const latest = () => ticket === trombinoscopeAsked;
  patchShell({ trombiLoading: true });
  const figures = core.peopleFigures(currentEffectiveFilter()).then(
    (counts) => patchShell({ peopleFigures: counts }),
    () => undefined,
  );
  // A core that keeps no groups yet answers null; one that cannot tell, an error.
  const kept = await core.faceListTrombinoscopeKept().catch(() => null);
  let rows = kept?.rows ?? [];
  if (!kept?.complete) {
    // Shown while the faces that came since are grouped; a complete wall is shown once,
    // with the loading ended: tens of thousands of tiles are not laid out twice.
    if (kept && latest()) patchShell({ trombiRows: kept.rows });
    rows = await core.faceListTrombinoscope().catch(() => []);
  }
  await figures;
  if (latest()) patchShell({ trombiRows: rows, trombiLoading: false });
}

// The people list read afresh, for after a change; of lists asked for side by side only
// the last asked is shown, so an older answer arriving late cannot undo a newer one.
let peopleAsked = 0;
let peopleOnItsWay: Promise<void> | null = null;

export function loadPeople(): Promise<void> {
  const ticket = ++peopleAsked;
  const loaded = core
    .faceListPeople()
    .catch(() => [])
    .then((people) => {
      if (ticket === peopleAsked) patchShell({ people });
    })
    .finally(() => {
      if (ticket === peopleAsked) peopleOnItsWay = null;
    });
  peopleOnItsWay = loaded;
  return loaded;
}

// The people list for a screen being opened: a list already on its way will do, as no
// change came since it was asked for (every change reads it afresh). At start the shell
// and the first screen the user opens would each ask for it, and each request holds one
// of the browser's few connections to the core while the screen waits for its own reads.
export function showPeople(): Promise<void> {
  return peopleOnItsWay ?? loadPeople();
}

// After a face or manual-link change in the viewer: the list and the people.
export async function refreshAfterFaces(): Promise<void> {
  await Promise.all([reloadMediaList().catch(ignore), loadPeople()]);
}
