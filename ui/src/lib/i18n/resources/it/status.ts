import type { ResourceTree } from "../../translate";

// The statuses and refusals the core names by a code, keyed by that code.

export const itStatus: ResourceTree = {
  coreStatus: {
    library_empty: "La libreria è vuota: niente da arricchire.",
    loading_face_models_one: "{{count}} elemento in coda - caricamento dei modelli dei volti…",
    loading_face_models_many: "{{count}} di elementi in coda - caricamento dei modelli dei volti…",
    loading_face_models_other: "{{count}} elementi in coda - caricamento dei modelli dei volti…",
    face_models_ready: "Modelli dei volti pronti.",
    started_full: "Elaborazione della libreria (volti, tag e luoghi per ogni elemento)…",
    started_places: "Aggiunta dei nomi di città e paesi dal GPS…",
    started_people: "Ricerca dei volti in ogni foto…",
    started_scenes: "Descrizione di scene e momenti…",
    places_offline: "La ricerca online dei luoghi è disattivata nelle Impostazioni: si usano solo i nomi di luoghi già noti.",
    loading_scene_model: "Caricamento dell’IA delle scene (la prima volta può richiedere un minuto)…",
    matching_faces: "Abbinamento dei volti senza nome alle persone note…",
    scan_running: "È già in corso una scansione. Attendi che finisca.",
    enrichment_running: "L’arricchimento della libreria è in corso. Attendi che finisca.",
    people_off: "Attiva la scansione locale delle foto e il raggruppamento dei volti nelle Impostazioni per trovare le persone.",
    scenes_off: "Attiva la scansione locale delle foto e le etichette delle scene nelle Impostazioni.",
    catalogue_busy: "Il catalogo è occupato da un altro lavoro. Riprova tra un momento.",
    busy_nothing_moved: "Non è stato spostato nulla: il catalogo è occupato da un altro lavoro. Riprova tra un momento.",
  },
};
