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
  scanSummary: {
    folderOutOfReach: "Nie udało się dotrzeć do {{path}} (odłączony dysk albo przeniesiony lub usunięty folder); jego elementy zostają.",
  },
};
