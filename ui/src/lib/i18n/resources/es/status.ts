import type { ResourceTree } from "../../translate";

// The statuses and refusals the core names by a code, keyed by that code.

export const esStatus: ResourceTree = {
  coreStatus: {
    library_empty: "La biblioteca está vacía: no hay nada que enriquecer.",
    loading_face_models_one: "{{count}} elemento en cola - cargando los modelos de caras…",
    loading_face_models_many: "{{count}} de elementos en cola - cargando los modelos de caras…",
    loading_face_models_other: "{{count}} elementos en cola - cargando los modelos de caras…",
    face_models_ready: "Modelos de caras listos.",
    started_full: "Procesando tu biblioteca (caras, etiquetas y lugares de cada elemento)…",
    started_places: "Añadiendo nombres de ciudades y países a partir del GPS…",
    started_people: "Buscando caras en cada foto…",
    started_scenes: "Describiendo escenas y momentos…",
    places_offline: "La búsqueda de lugares en línea está desactivada en Ajustes: solo se usan los nombres de lugares ya conocidos.",
    loading_scene_model: "Cargando la IA de escenas (la primera vez puede tardar un minuto)…",
    matching_faces: "Asociando caras sin nombre con personas conocidas…",
    scan_running: "Ya hay un escaneo en curso. Espera a que termine.",
    enrichment_running: "Se está enriqueciendo la biblioteca. Espera a que termine.",
    people_off: "Activa el escaneo local de fotos y la agrupación de caras en Ajustes para encontrar personas.",
    scenes_off: "Activa el escaneo local de fotos y las etiquetas de escena en Ajustes.",
    catalogue_busy: "El catálogo está ocupado con otro trabajo. Inténtalo de nuevo en un momento.",
    busy_nothing_moved: "No se ha movido nada: el catálogo está ocupado con otro trabajo. Inténtalo de nuevo en un momento.",
  },
};
