// The reads a screen needs from the core, asked for the moment its tab is chosen, in the
// store's own change, before the screen is laid out and drawn: drawing a screen of
// thousands of tiles takes the page tens of milliseconds (more at start), and a read
// asked only once it is drawn adds the core's time to that instead of overlapping it.
// The page's first screen gets them when they start to be asked (its first render).
//
// The list a screen shows is asked for here only on the library, whose grid is what the
// user waits for; the reload effect that follows the same change then finds it asked
// and asks nothing (reloadMediaListOnChange). The time screen asks for its own ahead
// (time-ahead.ts): its period is settled as its screen opens, so a list asked before
// that was asked twice.

import { core } from "@/platform";
import { useAppStore, type TabId } from "@/store/app-store";
import { reloadMediaListOnChange } from "./media-list";
import { loadTrombinoscope, showPeople } from "./people-actions";
import { patchShell } from "./shell-store";

const ignore = () => undefined;

// The screens that name people (the viewer reads them when it opens).
const kPeopleTabs = new Set<TabId>(["home", "library", "settings", "people", "cleanup"]);

// Reads the present tab's and then every chosen tab's reads; returns the call that stops
// it. The present tab's list is the reload effect's first load.
export function askTabReadsOnChoice(): () => void {
  let visits = 0;
  let recipesAsked = false;

  // What the tab brings: an answer is applied only while the visit it was asked for lasts.
  const readsOf = (tab: TabId, listEarly: boolean) => {
    const visit = ++visits;
    const alive = () => visit === visits;
    // The library filter belongs to the library and time screens only; it goes before
    // anything is read for the next screen.
    if (tab !== "library" && tab !== "time") {
      useAppStore.getState().setLibraryFilter({});
      patchShell({ libraryFiltersActive: false });
    }
    if (listEarly && tab === "library") void reloadMediaListOnChange().catch(ignore);
    // The memories screen counts moments as the home screen does.
    if (tab === "home" || tab === "memories") {
      void core
        .homeStats()
        .catch(() => null)
        .then((homeStats) => alive() && patchShell({ homeStats }));
    }
    if (tab === "home") {
      void core
        .diskUsageForRoots()
        .catch(() => null)
        .then((diskUsage) => alive() && patchShell({ diskUsage }));
    }
    if (kPeopleTabs.has(tab)) void showPeople();
    // The settings screen counts unnamed groups and faces as the people screen does.
    if (tab === "people" || tab === "settings") void loadTrombinoscope();
    // The export screen's ideas, read when it first shows: no other screen needs them,
    // and at start they took one of the browser's few connections to the core (the
    // catalogue cold, 0.7 s at a million items) while the first screen waited for its own.
    if (tab === "export" && !recipesAsked) {
      recipesAsked = true;
      void core
        .listCleanupRecipes()
        .catch(() => [])
        .then((recipeCards) => patchShell({ recipeCards }));
    }
  };

  readsOf(useAppStore.getState().tab, false);
  const stop = useAppStore.subscribe((state, before) => {
    if (state.tab !== before.tab) readsOf(state.tab, true);
  });
  return () => {
    stop();
    visits += 1;
  };
}
