import type { ResourceTree } from "../../translate";

// The German texts of what the screens say about themselves (filters, failures,
// undone runs, folders out of reach, data a figure leaves out).
export const deNotices: ResourceTree = {
  shellDialog: {
    ok: "OK",
    yes: "Ja",
    no: "Nein",
  },
  calendar: {
    filterApplies: "Mediathek-Filter aktiv: {{filter}}",
    showWholeLibrary: "Ganze Mediathek zeigen",
    undatedLeftOut_one: "{{count}} Element hat kein Aufnahmedatum in seinen Metadaten und steht nicht im Kalender.",
    undatedLeftOut_other: "{{count}} Elemente haben kein Aufnahmedatum in ihren Metadaten und stehen nicht im Kalender.",
    undatedByFileDate_one: "{{count}} Element ohne Aufnahmedatum in den Metadaten steht beim Dateidatum.",
    undatedByFileDate_other: "{{count}} Elemente ohne Aufnahmedatum in den Metadaten stehen beim Dateidatum.",
  },
  activityFeed: {
    titleExportUndone: "Export rückgängig gemacht",
    titleMoveUndone: "Verschieben rückgängig gemacht",
    titleCleanupUndone: "Aufräumen rückgängig gemacht",
    detailExportUndone_one: "{{count}} Kopie wieder entfernt · Originale unverändert",
    detailExportUndone_other: "{{count}} Kopien wieder entfernt · Originale unverändert",
    detailMoveUndone_one: "{{count}} Datei zurückverschoben",
    detailMoveUndone_other: "{{count}} Dateien zurückverschoben",
    detailCleanupUndone_one: "{{count}} Datei aus dem Archiv zurückgelegt",
    detailCleanupUndone_other: "{{count}} Dateien aus dem Archiv zurückgelegt",
  },
  activityScreen: {
    metricCopiedSubUndone: "Exporte rückgängig gemacht",
    metricArchivedSubUndone: "Archivierungen rückgängig gemacht",
  },
  home: {
    reviewDupesNoneBody: "Derzeit keine Duplikate zu prüfen. Sorvi sucht nach jedem Scan erneut.",
    openCleanup: "Aufräumen öffnen",
    healthNothingYet: "Noch nichts zu prüfen",
  },
  scanSummary: {
    folderOutOfReach: "{{path}} war nicht erreichbar (ein getrenntes Laufwerk oder ein verschobener oder gelöschter Ordner); seine Elemente bleiben erhalten.",
  },
};
