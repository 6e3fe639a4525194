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
  placesExplorer: {
    pinnedPlace: "Gemarkeerde plek",
  },
  memoriesScreen: {
    typePlace: "Plaats",
    typeMoment: "Ogenblik",
    typeTrip: "Reis",
    typeEvent: "Gebeurtenis",
    typeMemory: "Herinnering",
    eventScore: "{{items}} · score {{score}}",
  },
  settings: {
    themeLight: "Licht",
    quickLibraryFiles_one: "{{count}} bestand",
    quickLibraryFiles_other: "{{count}} bestanden",
  },
  jobTime: {
    secondsLeft: "nog ~{{s}} s",
    minutesLeft: "nog ~{{m}} min",
    minutesSecondsLeft: "nog ~{{m}} min {{s}} s",
    hoursLeft: "nog ~{{h}} u",
    hoursMinutesLeft: "nog ~{{h}} u {{m}} min",
    waitUnknown: "Even geduld — na een paar foto’s schatten we de wachttijd.",
    waitQuick: "Gaat snel — minder dan ~3 minuten. Even strekken of water pakken.",
    waitDrink: "Ongeveer 3–10 minuten in totaal — tijd voor iets te drinken.",
    waitEpisode: "Waarschijnlijk 10–50 minuten — genoeg voor een aflevering.",
    waitMovie: "Misschien ~50 minuten tot een paar uur — tijd voor een film.",
    waitOvernight: "Dit kan uren duren — een dutje of een nacht laten draaien is redelijk.",
  },
  scan: {
    checking: "Controleren {{done}}/{{total}} · ongewijzigde bestanden worden overgeslagen",
  },
  time: {
    undatedGroup: "Zonder datum",
  },
  scanSummary: {
    folderOutOfReach: "{{path}} was niet bereikbaar (een losgekoppelde schijf, of een verplaatste of verwijderde map); de items ervan blijven bewaard.",
  },
};
