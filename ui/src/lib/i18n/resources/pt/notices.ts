import type { ResourceTree } from "../../translate";

// The Portuguese texts of what the screens say about themselves (filters, failures,
// undone runs, folders out of reach, data a figure leaves out).
export const ptNotices: ResourceTree = {
  shellDialog: {
    ok: "OK",
    yes: "Sim",
    no: "Não",
  },
  calendar: {
    filterApplies: "Filtro da biblioteca aplicado: {{filter}}",
    showWholeLibrary: "Mostrar toda a biblioteca",
    undatedLeftOut_one: "{{count}} item não tem data de captura nos metadados e não aparece no calendário.",
    undatedLeftOut_other: "{{count}} itens não têm data de captura nos metadados e não aparecem no calendário.",
    undatedByFileDate_one: "{{count}} item sem data de captura nos metadados é colocado pela data do ficheiro.",
    undatedByFileDate_other: "{{count}} itens sem data de captura nos metadados são colocados pela data do ficheiro.",
  },
  activityFeed: {
    titleExportUndone: "Exportação anulada",
    titleMoveUndone: "Movimentação anulada",
    titleCleanupUndone: "Limpeza anulada",
    detailExportUndone_one: "{{count}} cópia removida · originais inalterados",
    detailExportUndone_other: "{{count}} cópias removidas · originais inalterados",
    detailMoveUndone_one: "{{count}} ficheiro reposto",
    detailMoveUndone_other: "{{count}} ficheiros repostos",
    detailCleanupUndone_one: "{{count}} ficheiro reposto a partir do arquivo",
    detailCleanupUndone_other: "{{count}} ficheiros repostos a partir do arquivo",
  },
  activityScreen: {
    metricCopiedSubUndone: "Exportações anuladas",
    metricArchivedSubUndone: "Arquivamentos anulados",
  },
  home: {
    reviewDupesNoneBody: "Não há duplicados para rever de momento. O Sorvi procura de novo após cada análise.",
    openCleanup: "Abrir limpeza",
    healthNothingYet: "Ainda nada para verificar",
  },
  placesExplorer: {
    pinnedPlace: "Local marcado",
  },
  memoriesScreen: {
    typePlace: "Local",
    typeMoment: "Momento",
    typeTrip: "Viagem",
    typeEvent: "Evento",
    typeMemory: "Memória",
    eventScore: "{{items}} · pontuação {{score}}",
  },
  settings: {
    themeLight: "Claro",
    quickLibraryFiles_one: "{{count}} ficheiro",
    quickLibraryFiles_other: "{{count}} ficheiros",
  },
  jobTime: {
    secondsLeft: "faltam ~{{s}} s",
    minutesLeft: "faltam ~{{m}} min",
    minutesSecondsLeft: "faltam ~{{m}} min {{s}} s",
    hoursLeft: "faltam ~{{h}} h",
    hoursMinutesLeft: "faltam ~{{h}} h {{m}} min",
    waitUnknown: "Um momento — estimamos a espera depois de algumas fotos.",
    waitQuick: "Vai ser rápido — menos de ~3 minutos. Estique as pernas ou beba água.",
    waitDrink: "Cerca de 3–10 minutos no total — ideal para uma bebida.",
    waitEpisode: "Provavelmente 10–50 minutos — dá para um episódio.",
    waitMovie: "Pode levar de ~50 minutos a duas horas — dá para um filme.",
    waitOvernight: "Pode demorar muitas horas — uma sesta ou deixar a correr durante a noite é razoável.",
  },
  scan: {
    checking: "A verificar {{done}}/{{total}} · ficheiros sem alterações são ignorados",
  },
  time: {
    undatedGroup: "Sem data",
  },
  scanSummary: {
    folderOutOfReach: "Não foi possível aceder a {{path}} (uma unidade desligada, ou uma pasta movida ou eliminada); os seus itens são mantidos.",
  },
};
