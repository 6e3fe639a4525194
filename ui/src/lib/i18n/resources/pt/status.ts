import type { ResourceTree } from "../../translate";

// The statuses and refusals the core names by a code, keyed by that code.

export const ptStatus: ResourceTree = {
  coreStatus: {
    library_empty: "A biblioteca está vazia: nada para enriquecer.",
    loading_face_models_one: "{{count}} item na fila - a carregar os modelos de rostos…",
    loading_face_models_many: "{{count}} de itens na fila - a carregar os modelos de rostos…",
    loading_face_models_other: "{{count}} itens na fila - a carregar os modelos de rostos…",
    face_models_ready: "Modelos de rostos prontos.",
    started_full: "A processar a sua biblioteca (rostos, etiquetas e locais de cada item)…",
    started_places: "A adicionar nomes de cidades e países a partir do GPS…",
    started_people: "A procurar rostos em cada foto…",
    started_scenes: "A descrever cenas e momentos…",
    places_offline: "A pesquisa de locais online está desligada nas Definições: só são usados nomes de locais já conhecidos.",
    loading_scene_model: "A carregar a IA de cenas (a primeira vez pode demorar um minuto)…",
    matching_faces: "A associar rostos sem nome a pessoas conhecidas…",
    scan_running: "Já está a decorrer uma análise. Aguarde que termine.",
    enrichment_running: "A biblioteca está a ser enriquecida. Aguarde que termine.",
    people_off: "Ative a análise local de fotos e o agrupamento de rostos nas Definições para encontrar pessoas.",
    scenes_off: "Ative a análise local de fotos e as etiquetas de cena nas Definições.",
    catalogue_busy: "O catálogo está ocupado com outro trabalho. Tente novamente daqui a pouco.",
    busy_nothing_moved: "Nada foi movido: o catálogo está ocupado com outro trabalho. Tente novamente daqui a pouco.",
  },
};
