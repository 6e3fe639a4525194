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
  scanSummary: {
    folderOutOfReach: "Não foi possível aceder a {{path}} (uma unidade desligada, ou uma pasta movida ou eliminada); os seus itens são mantidos.",
  },
};
