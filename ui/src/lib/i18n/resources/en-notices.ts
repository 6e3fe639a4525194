import type { ResourceTree } from "../translate";

// English texts of what the screens say about themselves: the filter a figure follows,
// failures and questions of the shell, undone runs, folders out of reach, data a
// figure leaves out.
export const enNotices: ResourceTree = {
  shellDialog: {
    ok: "OK",
    yes: "Yes",
    no: "No",
  },
  calendar: {
    filterApplies: "Library filter applies: {{filter}}",
    showWholeLibrary: "Show whole library",
    undatedLeftOut_one: "{{count}} item has no capture date in its metadata and is not on the calendar.",
    undatedLeftOut_other: "{{count}} items have no capture date in their metadata and are not on the calendar.",
    undatedByFileDate_one: "{{count}} item without a capture date in its metadata is placed by its file date.",
    undatedByFileDate_other: "{{count}} items without a capture date in their metadata are placed by their file date.",
  },
  activityFeed: {
    titleExportUndone: "Export undone",
    titleMoveUndone: "Move undone",
    titleCleanupUndone: "Cleanup undone",
    detailExportUndone_one: "{{count}} copy removed again · originals unchanged",
    detailExportUndone_other: "{{count}} copies removed again · originals unchanged",
    detailMoveUndone_one: "{{count}} file moved back",
    detailMoveUndone_other: "{{count}} files moved back",
    detailCleanupUndone_one: "{{count}} file put back from the archive",
    detailCleanupUndone_other: "{{count}} files put back from the archive",
  },
  activityScreen: {
    metricCopiedSubUndone: "Exports undone",
    metricArchivedSubUndone: "Archive runs undone",
  },
  home: {
    reviewDupesNoneBody: "No duplicates to review right now. Sorvi looks again after each scan.",
    openCleanup: "Open cleanup",
    healthNothingYet: "Nothing to check yet",
  },
  placesExplorer: {
    pinnedPlace: "Pinned place",
  },
  memoriesScreen: {
    typePlace: "Place",
    typeMoment: "Moment",
    typeTrip: "Trip",
    typeEvent: "Event",
    typeMemory: "Memory",
    eventScore: "{{items}} · score {{score}}",
  },
  settings: {
    themeLight: "Light",
    quickLibraryFiles_one: "{{count}} file",
    quickLibraryFiles_other: "{{count}} files",
  },
  jobTime: {
    secondsLeft: "~{{s}}s left",
    minutesLeft: "~{{m}}m left",
    minutesSecondsLeft: "~{{m}}m {{s}}s left",
    hoursLeft: "~{{h}}h left",
    hoursMinutesLeft: "~{{h}}h {{m}}m left",
    waitUnknown: "Hang tight — we’ll size up the wait after a few photos.",
    waitQuick: "Should be quick — under ~3 minutes. Stretch or grab water.",
    waitDrink: "Ballpark 3–10 minutes total — perfect for a drink.",
    waitEpisode: "Likely 10–50 minutes — enough for a TV episode.",
    waitMovie: "Could be ~50 minutes to a couple of hours — worth a full movie.",
    waitOvernight: "This may take many hours — a nap or an overnight run is reasonable.",
  },
  scan: {
    checking: "Checking {{done}}/{{total}} · unchanged files are skipped",
  },
  time: {
    undatedGroup: "Undated",
  },
  scanSummary: {
    folderOutOfReach: "{{path}} could not be reached (a drive that is away, or a folder moved or deleted); its items are kept.",
  },
};
