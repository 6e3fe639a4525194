import type { ResourceTree } from "../../translate";

// The Polish texts of what the screens say about themselves (filters, failures,
// undone runs, folders out of reach, data a figure leaves out).
export const plNotices: ResourceTree = {
  shellDialog: {
    ok: "OK",
    yes: "Tak",
    no: "Nie",
  },
  calendar: {
    filterApplies: "Działa filtr biblioteki: {{filter}}",
    showWholeLibrary: "Pokaż całą bibliotekę",
    undatedLeftOut_one: "{{count}} element nie ma daty wykonania w metadanych i nie ma go w kalendarzu.",
    undatedLeftOut_few: "{{count}} elementy nie mają daty wykonania w metadanych i nie ma ich w kalendarzu.",
    undatedLeftOut_many: "{{count}} elementów nie ma daty wykonania w metadanych i nie ma ich w kalendarzu.",
    undatedLeftOut_other: "{{count}} elementu nie ma daty wykonania w metadanych i nie ma go w kalendarzu.",
    undatedByFileDate_one: "{{count}} element bez daty wykonania w metadanych jest umieszczony według daty pliku.",
    undatedByFileDate_few: "{{count}} elementy bez daty wykonania w metadanych są umieszczone według daty pliku.",
    undatedByFileDate_many: "{{count}} elementów bez daty wykonania w metadanych jest umieszczonych według daty pliku.",
    undatedByFileDate_other: "{{count}} elementu bez daty wykonania w metadanych umieszczono według daty pliku.",
  },
  activityFeed: {
    titleExportUndone: "Eksport cofnięty",
    titleMoveUndone: "Przeniesienie cofnięte",
    titleCleanupUndone: "Porządkowanie cofnięte",
    detailExportUndone_one: "{{count}} kopia usunięta · oryginały bez zmian",
    detailExportUndone_few: "{{count}} kopie usunięte · oryginały bez zmian",
    detailExportUndone_many: "{{count}} kopii usuniętych · oryginały bez zmian",
    detailExportUndone_other: "{{count}} kopii usunięto · oryginały bez zmian",
    detailMoveUndone_one: "{{count}} plik przeniesiony z powrotem",
    detailMoveUndone_few: "{{count}} pliki przeniesione z powrotem",
    detailMoveUndone_many: "{{count}} plików przeniesionych z powrotem",
    detailMoveUndone_other: "{{count}} pliku przeniesiono z powrotem",
    detailCleanupUndone_one: "{{count}} plik przywrócony z archiwum",
    detailCleanupUndone_few: "{{count}} pliki przywrócone z archiwum",
    detailCleanupUndone_many: "{{count}} plików przywróconych z archiwum",
    detailCleanupUndone_other: "{{count}} pliku przywrócono z archiwum",
  },
  activityScreen: {
    metricCopiedSubUndone: "Eksporty cofnięte",
    metricArchivedSubUndone: "Archiwizacje cofnięte",
  },
  home: {
    reviewDupesNoneBody: "Na razie brak duplikatów do przejrzenia. Sorvi sprawdza ponownie po każdym skanowaniu.",
    openCleanup: "Otwórz porządkowanie",
    healthNothingYet: "Na razie nic do sprawdzenia",
  },
  placesExplorer: {
    pinnedPlace: "Oznaczone miejsce",
  },
  memoriesScreen: {
    typePlace: "Miejsce",
    typeMoment: "Chwila",
    typeTrip: "Podróż",
    typeEvent: "Wydarzenie",
    typeMemory: "Wspomnienie",
    eventScore: "{{items}} · ocena {{score}}",
  },
  settings: {
    themeLight: "Jasny",
    quickLibraryFiles_one: "{{count}} plik",
    quickLibraryFiles_few: "{{count}} pliki",
    quickLibraryFiles_many: "{{count}} plików",
    quickLibraryFiles_other: "{{count}} pliku",
  },
  jobTime: {
    secondsLeft: "zostało ~{{s}} s",
    minutesLeft: "zostało ~{{m}} min",
    minutesSecondsLeft: "zostało ~{{m}} min {{s}} s",
    hoursLeft: "zostało ~{{h}} godz.",
    hoursMinutesLeft: "zostało ~{{h}} godz. {{m}} min",
    waitUnknown: "Chwileczkę — oszacujemy czas po kilku zdjęciach.",
    waitQuick: "Pójdzie szybko — poniżej ~3 minut. Rozciągnij się albo napij się wody.",
    waitDrink: "Około 3–10 minut łącznie — w sam raz na napój.",
    waitEpisode: "Pewnie 10–50 minut — tyle, co odcinek serialu.",
    waitMovie: "Może ~50 minut do dwóch godzin — czas na cały film.",
    waitOvernight: "To może potrwać wiele godzin — drzemka albo praca przez noc to rozsądny pomysł.",
  },
  scan: {
    checking: "Sprawdzanie {{done}}/{{total}} · niezmienione pliki są pomijane",
  },
  time: {
    undatedGroup: "Bez daty",
  },
  scanSummary: {
    folderOutOfReach: "Nie udało się dotrzeć do {{path}} (odłączony dysk albo przeniesiony lub usunięty folder); jego elementy zostają.",
  },
};
