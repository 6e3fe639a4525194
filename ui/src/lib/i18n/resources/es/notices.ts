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
  activityFeed: {
    titleExportUndone: "Exportación deshecha",
    titleMoveUndone: "Movimiento deshecho",
    titleCleanupUndone: "Limpieza deshecha",
    detailExportUndone_one: "{{count}} copia eliminada de nuevo · originales sin cambios",
    detailExportUndone_other: "{{count}} copias eliminadas de nuevo · originales sin cambios",
    detailMoveUndone_one: "{{count}} archivo devuelto a su sitio",
    detailMoveUndone_other: "{{count}} archivos devueltos a su sitio",
    detailCleanupUndone_one: "{{count}} archivo devuelto desde el archivo",
    detailCleanupUndone_other: "{{count}} archivos devueltos desde el archivo",
  },
  activityScreen: {
    metricCopiedSubUndone: "Exportaciones deshechas",
    metricArchivedSubUndone: "Archivados deshechos",
  },
  home: {
    reviewDupesNoneBody: "No hay duplicados que revisar por ahora. Sorvi vuelve a buscar después de cada análisis.",
    openCleanup: "Abrir limpieza",
    healthNothingYet: "Nada que revisar todavía",
  },
  placesExplorer: {
    pinnedPlace: "Lugar marcado",
  },
  memoriesScreen: {
    typePlace: "Lugar",
    typeMoment: "Momento",
    typeTrip: "Viaje",
    typeEvent: "Evento",
    typeMemory: "Recuerdo",
    eventScore: "{{items}} · puntuación {{score}}",
  },
  settings: {
    themeLight: "Claro",
    quickLibraryFiles_one: "{{count}} archivo",
    quickLibraryFiles_other: "{{count}} archivos",
  },
  jobTime: {
    secondsLeft: "quedan ~{{s}} s",
    minutesLeft: "quedan ~{{m}} min",
    minutesSecondsLeft: "quedan ~{{m}} min {{s}} s",
    hoursLeft: "quedan ~{{h}} h",
    hoursMinutesLeft: "quedan ~{{h}} h {{m}} min",
    waitUnknown: "Un momento: calcularemos la espera tras unas cuantas fotos.",
    waitQuick: "Será rápido: menos de ~3 minutos. Estírate o toma un vaso de agua.",
    waitDrink: "Unos 3–10 minutos en total: perfecto para tomar algo.",
    waitEpisode: "Probablemente 10–50 minutos: lo que dura un episodio.",
    waitMovie: "Puede ser de ~50 minutos a un par de horas: da para una película.",
    waitOvernight: "Puede tardar muchas horas: una siesta o dejarlo toda la noche es razonable.",
  },
  scan: {
    checking: "Comprobando {{done}}/{{total}} · se omiten los archivos sin cambios",
  },
  time: {
    undatedGroup: "Sin fecha",
  },
  scanSummary: {
    folderOutOfReach: "No se pudo acceder a {{path}} (una unidad desconectada, o una carpeta movida o eliminada); sus elementos se conservan.",
  },
};
