import type { ResourceTree } from "../../translate";

// The Swedish texts of what the screens say about themselves (filters, failures,
// undone runs, folders out of reach, data a figure leaves out).
export const svNotices: ResourceTree = {
  shellDialog: {
    ok: "OK",
    yes: "Ja",
    no: "Nej",
  },
  calendar: {
    filterApplies: "Biblioteksfilter används: {{filter}}",
    showWholeLibrary: "Visa hela biblioteket",
    undatedLeftOut_one: "{{count}} objekt saknar tagningsdatum i sina metadata och finns inte i kalendern.",
    undatedLeftOut_other: "{{count}} objekt saknar tagningsdatum i sina metadata och finns inte i kalendern.",
    undatedByFileDate_one: "{{count}} objekt utan tagningsdatum i sina metadata placeras efter fildatum.",
    undatedByFileDate_other: "{{count}} objekt utan tagningsdatum i sina metadata placeras efter fildatum.",
  },
  activityFeed: {
    titleExportUndone: "Export ångrad",
    titleMoveUndone: "Flytt ångrad",
    titleCleanupUndone: "Rensning ångrad",
    detailExportUndone_one: "{{count}} kopia borttagen igen · originalen oförändrade",
    detailExportUndone_other: "{{count}} kopior borttagna igen · originalen oförändrade",
    detailMoveUndone_one: "{{count}} fil flyttad tillbaka",
    detailMoveUndone_other: "{{count}} filer flyttade tillbaka",
    detailCleanupUndone_one: "{{count}} fil tillbakalagd från arkivet",
    detailCleanupUndone_other: "{{count}} filer tillbakalagda från arkivet",
  },
  activityScreen: {
    metricCopiedSubUndone: "Exporter ångrade",
    metricArchivedSubUndone: "Arkiveringar ångrade",
  },
  home: {
    reviewDupesNoneBody: "Inga dubbletter att granska just nu. Sorvi letar igen efter varje genomsökning.",
    openCleanup: "Öppna rensning",
    healthNothingYet: "Inget att kontrollera ännu",
  },
  placesExplorer: {
    pinnedPlace: "Markerad plats",
  },
  memoriesScreen: {
    typePlace: "Plats",
    typeMoment: "Ögonblick",
    typeTrip: "Resa",
    typeEvent: "Händelse",
    typeMemory: "Minne",
    eventScore: "{{items}} · poäng {{score}}",
  },
  settings: {
    themeLight: "Ljust",
    quickLibraryFiles_one: "{{count}} fil",
    quickLibraryFiles_other: "{{count}} filer",
  },
  jobTime: {
    secondsLeft: "~{{s}} s kvar",
    minutesLeft: "~{{m}} min kvar",
    minutesSecondsLeft: "~{{m}} min {{s}} s kvar",
    hoursLeft: "~{{h}} tim kvar",
    hoursMinutesLeft: "~{{h}} tim {{m}} min kvar",
    waitUnknown: "Ett ögonblick — vi uppskattar väntetiden efter några foton.",
    waitQuick: "Går snabbt — under ~3 minuter. Sträck på dig eller ta lite vatten.",
    waitDrink: "Ungefär 3–10 minuter totalt — perfekt för något att dricka.",
    waitEpisode: "Troligen 10–50 minuter — räcker till ett tv-avsnitt.",
    waitMovie: "Kan ta ~50 minuter till ett par timmar — en hel film.",
    waitOvernight: "Det kan ta många timmar — en tupplur eller en körning över natten är rimligt.",
  },
  scan: {
    checking: "Kontrollerar {{done}}/{{total}} · oförändrade filer hoppas över",
  },
  time: {
    undatedGroup: "Odaterade",
  },
  scanSummary: {
    folderOutOfReach: "{{path}} gick inte att nå (en frånkopplad enhet, eller en flyttad eller borttagen mapp); dess objekt finns kvar.",
  },
};
