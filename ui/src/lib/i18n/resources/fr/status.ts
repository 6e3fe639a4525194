import type { ResourceTree } from "../../translate";

// The statuses and refusals the core names by a code, keyed by that code.

export const frStatus: ResourceTree = {
  coreStatus: {
    library_empty: "La photothèque est vide : rien à enrichir.",
    loading_face_models_one: "{{count}} élément en file d’attente - chargement des modèles de visages…",
    loading_face_models_many: "{{count}} d’éléments en file d’attente - chargement des modèles de visages…",
    loading_face_models_other: "{{count}} éléments en file d’attente - chargement des modèles de visages…",
    face_models_ready: "Modèles de visages prêts.",
    started_full: "Traitement de votre photothèque (visages, étiquettes, lieux pour chaque élément)…",
    started_places: "Ajout des noms de villes et de pays à partir du GPS…",
    started_people: "Recherche des visages dans chaque photo…",
    started_scenes: "Description des scènes et des moments…",
    places_offline: "La recherche de lieux en ligne est désactivée dans les Réglages : seuls les noms de lieux déjà connus sont utilisés.",
    loading_scene_model: "Chargement de l’IA des scènes (la première fois peut prendre une minute)…",
    matching_faces: "Association des visages sans nom aux personnes connues…",
    scan_running: "Une analyse est déjà en cours. Attendez qu’elle se termine.",
    enrichment_running: "L’enrichissement de la photothèque est en cours. Attendez qu’il se termine.",
    people_off: "Activez l’analyse locale des photos et le regroupement des visages dans les Réglages pour trouver des personnes.",
    scenes_off: "Activez l’analyse locale des photos et les étiquettes de scène dans les Réglages.",
    catalogue_busy: "Le catalogue est occupé par une autre tâche. Réessayez dans un instant.",
    busy_nothing_moved: "Rien n’a été déplacé : le catalogue est occupé par une autre tâche. Réessayez dans un instant.",
  },
};
