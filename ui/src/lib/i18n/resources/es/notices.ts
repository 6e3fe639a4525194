import type { ResourceTree } from "../../translate";

// The Spanish texts of what the screens say about themselves (filters, failures,
// undone runs, folders out of reach, data a figure leaves out).
export const esNotices: ResourceTree = {
  shellDialog: {
    ok: "Aceptar",
    yes: "Sí",
    no: "No",
  },
  calendar: {
    filterApplies: "Filtro de la biblioteca aplicado: {{filter}}",
    showWholeLibrary: "Mostrar toda la biblioteca",
    undatedLeftOut_one: "{{count}} elemento no tiene fecha de captura en sus metadatos y no aparece en el calendario.",
    undatedLeftOut_other: "{{count}} elementos no tienen fecha de captura en sus metadatos y no aparecen en el calendario.",
    undatedByFileDate_one: "{{count}} elemento sin fecha de captura en sus metadatos se ubica por la fecha del archivo.",
    undatedByFileDate_other: "{{count}} elementos sin fecha de captura en sus metadatos se ubican por la fecha del archivo.",
  },
};
