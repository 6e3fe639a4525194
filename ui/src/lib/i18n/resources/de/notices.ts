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
  placesExplorer: {
    pinnedPlace: "Markierter Ort",
  },
  memoriesScreen: {
    typePlace: "Ort",
    typeMoment: "Augenblick",
    typeTrip: "Reise",
    typeEvent: "Ereignis",
    typeMemory: "Erinnerung",
    eventScore: "{{items}} · Wertung {{score}}",
  },
  settings: {
    themeLight: "Hell",
    quickLibraryFiles_one: "{{count}} Datei",
    quickLibraryFiles_other: "{{count}} Dateien",
  },
  jobTime: {
    secondsLeft: "noch ~{{s}} Sek.",
    minutesLeft: "noch ~{{m}} Min.",
    minutesSecondsLeft: "noch ~{{m}} Min. {{s}} Sek.",
    hoursLeft: "noch ~{{h}} Std.",
    hoursMinutesLeft: "noch ~{{h}} Std. {{m}} Min.",
    waitUnknown: "Einen Moment – nach ein paar Fotos schätzen wir die Wartezeit.",
    waitQuick: "Geht schnell – unter ~3 Minuten. Kurz strecken oder ein Glas Wasser holen.",
    waitDrink: "Ungefähr 3–10 Minuten insgesamt – Zeit für ein Getränk.",
    waitEpisode: "Wohl 10–50 Minuten – genug für eine Serienfolge.",
    waitMovie: "Vielleicht ~50 Minuten bis zwei Stunden – Zeit für einen Film.",
    waitOvernight: "Das kann viele Stunden dauern – ein Nickerchen oder ein Lauf über Nacht ist sinnvoll.",
  },
  scan: {
    checking: "Prüfung {{done}}/{{total}} · unveränderte Dateien werden übersprungen",
  },
  time: {
    undatedGroup: "Ohne Datum",
  },
  scanSummary: {
    folderOutOfReach: "{{path}} war nicht erreichbar (ein getrenntes Laufwerk oder ein verschobener oder gelöschter Ordner); seine Elemente bleiben erhalten.",
  },
};
