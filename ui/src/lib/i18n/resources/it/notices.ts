import type { ResourceTree } from "../../translate";

// The Italian texts of what the screens say about themselves (filters, failures,
// undone runs, folders out of reach, data a figure leaves out).
export const itNotices: ResourceTree = {
  shellDialog: {
    ok: "OK",
    yes: "Sì",
    no: "No",
  },
  calendar: {
    filterApplies: "Filtro della libreria attivo: {{filter}}",
    showWholeLibrary: "Mostra tutta la libreria",
    undatedLeftOut_one: "{{count}} elemento non ha una data di scatto nei metadati e non compare nel calendario.",
    undatedLeftOut_other: "{{count}} elementi non hanno una data di scatto nei metadati e non compaiono nel calendario.",
    undatedByFileDate_one: "{{count}} elemento senza data di scatto nei metadati è collocato in base alla data del file.",
    undatedByFileDate_other: "{{count}} elementi senza data di scatto nei metadati sono collocati in base alla data del file.",
  },
  activityFeed: {
    titleExportUndone: "Esportazione annullata",
    titleMoveUndone: "Spostamento annullato",
    titleCleanupUndone: "Pulizia annullata",
    detailExportUndone_one: "{{count}} copia rimossa · originali invariati",
    detailExportUndone_other: "{{count}} copie rimosse · originali invariati",
    detailMoveUndone_one: "{{count}} file riportato indietro",
    detailMoveUndone_other: "{{count}} file riportati indietro",
    detailCleanupUndone_one: "{{count}} file rimesso al suo posto dall’archivio",
    detailCleanupUndone_other: "{{count}} file rimessi al loro posto dall’archivio",
  },
  activityScreen: {
    metricCopiedSubUndone: "Esportazioni annullate",
    metricArchivedSubUndone: "Archiviazioni annullate",
  },
  home: {
    reviewDupesNoneBody: "Nessun duplicato da esaminare per ora. Sorvi controlla di nuovo dopo ogni scansione.",
    openCleanup: "Apri pulizia",
    healthNothingYet: "Ancora niente da controllare",
  },
  placesExplorer: {
    pinnedPlace: "Luogo segnato",
  },
  memoriesScreen: {
    typePlace: "Luogo",
    typeMoment: "Momento",
    typeTrip: "Viaggio",
    typeEvent: "Evento",
    typeMemory: "Ricordo",
    eventScore: "{{items}} · punteggio {{score}}",
  },
  settings: {
    themeLight: "Chiaro",
    quickLibraryFiles_one: "{{count}} file",
    quickLibraryFiles_other: "{{count}} file",
  },
  jobTime: {
    secondsLeft: "ancora ~{{s}} s",
    minutesLeft: "ancora ~{{m}} min",
    minutesSecondsLeft: "ancora ~{{m}} min {{s}} s",
    hoursLeft: "ancora ~{{h}} h",
    hoursMinutesLeft: "ancora ~{{h}} h {{m}} min",
    waitUnknown: "Un attimo: stimeremo l’attesa dopo qualche foto.",
    waitQuick: "Sarà veloce: meno di ~3 minuti. Sgranchisciti o bevi un bicchiere d’acqua.",
    waitDrink: "Circa 3–10 minuti in tutto: il tempo di una bevanda.",
    waitEpisode: "Probabilmente 10–50 minuti: il tempo di un episodio.",
    waitMovie: "Forse da ~50 minuti a un paio d’ore: il tempo di un film.",
    waitOvernight: "Può richiedere molte ore: un pisolino o una notte intera è ragionevole.",
  },
  scan: {
    checking: "Verifica {{done}}/{{total}} · i file invariati vengono saltati",
  },
  time: {
    undatedGroup: "Senza data",
  },
  scanSummary: {
    folderOutOfReach: "Impossibile raggiungere {{path}} (un’unità scollegata, o una cartella spostata o eliminata); i suoi elementi restano.",
  },
};
