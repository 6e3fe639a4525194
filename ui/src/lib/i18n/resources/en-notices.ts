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
  scanSummary: {
    folderOutOfReach: "{{path}} could not be reached (a drive that is away, or a folder moved or deleted); its items are kept.",
  },
};
