import type { ResourceTree } from "../../translate";

// The Dutch texts of what the screens say about themselves (filters, failures,
// undone runs, folders out of reach, data a figure leaves out).
export const nlNotices: ResourceTree = {
  shellDialog: {
    ok: "OK",
    yes: "Ja",
    no: "Nee",
  },
  calendar: {
    filterApplies: "Bibliotheekfilter actief: {{filter}}",
    showWholeLibrary: "Hele bibliotheek tonen",
    undatedLeftOut_one: "{{count}} item heeft geen opnamedatum in de metadata en staat niet in de kalender.",
    undatedLeftOut_other: "{{count}} items hebben geen opnamedatum in de metadata en staan niet in de kalender.",
    undatedByFileDate_one: "{{count}} item zonder opnamedatum in de metadata staat op de bestandsdatum.",
    undatedByFileDate_other: "{{count}} items zonder opnamedatum in de metadata staan op de bestandsdatum.",
  },
  activityFeed: {
    titleExportUndone: "Export ongedaan gemaakt",
    titleMoveUndone: "Verplaatsen ongedaan gemaakt",
    titleCleanupUndone: "Opruimen ongedaan gemaakt",
    detailExportUndone_one: "{{count}} kopie weer verwijderd · originelen ongewijzigd",
    detailExportUndone_other: "{{count}} kopieën weer verwijderd · originelen ongewijzigd",
    detailMoveUndone_one: "{{count}} bestand teruggezet",
    detailMoveUndone_other: "{{count}} bestanden teruggezet",
    detailCleanupUndone_one: "{{count}} bestand uit het archief teruggezet",
    detailCleanupUndone_other: "{{count}} bestanden uit het archief teruggezet",
  },
  activityScreen: {
    metricCopiedSubUndone: "Exports ongedaan gemaakt",
    metricArchivedSubUndone: "Archiveringen ongedaan gemaakt",
  },
  home: {
    reviewDupesNoneBody: "Nu geen duplicaten om te bekijken. Sorvi zoekt na elke scan opnieuw.",
    openCleanup: "Opruimen openen",
    healthNothingYet: "Nog niets te controleren",
  },
  scanSummary: {
    folderOutOfReach: "{{path}} was niet bereikbaar (een losgekoppelde schijf, of een verplaatste of verwijderde map); de items ervan blijven bewaard.",
  },
};
