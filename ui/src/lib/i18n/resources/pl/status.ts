import type { ResourceTree } from "../../translate";

// The statuses and refusals the core names by a code, keyed by that code.

export const plStatus: ResourceTree = {
  coreStatus: {
    library_empty: "Biblioteka jest pusta – nie ma czego wzbogacać.",
    loading_face_models_one: "{{count}} element w kolejce – wczytywanie modeli twarzy…",
    loading_face_models_few: "{{count}} elementy w kolejce – wczytywanie modeli twarzy…",
    loading_face_models_many: "{{count}} elementów w kolejce – wczytywanie modeli twarzy…",
    loading_face_models_other: "{{count}} elementu w kolejce – wczytywanie modeli twarzy…",
    face_models_ready: "Modele twarzy gotowe.",
    started_full: "Przetwarzanie biblioteki (twarze, tagi i miejsca każdego elementu)…",
    started_places: "Dodawanie nazw miast i krajów na podstawie GPS…",
    started_people: "Wyszukiwanie twarzy na każdym zdjęciu…",
    started_scenes: "Opisywanie scen i chwil…",
    places_offline: "Wyszukiwanie miejsc online jest wyłączone w Ustawieniach – używane są tylko już znane nazwy miejsc.",
    loading_scene_model: "Wczytywanie AI scen (za pierwszym razem może to potrwać minutę)…",
    matching_faces: "Dopasowywanie nienazwanych twarzy do znanych osób…",
    scan_running: "Skanowanie już trwa. Poczekaj, aż się zakończy.",
    enrichment_running: "Trwa wzbogacanie biblioteki. Poczekaj, aż się zakończy.",
    people_off: "Aby znaleźć osoby, włącz w Ustawieniach lokalne skanowanie zdjęć i grupowanie twarzy.",
    scenes_off: "Włącz w Ustawieniach lokalne skanowanie zdjęć i etykiety scen.",
    catalogue_busy: "Katalog jest zajęty inną pracą. Spróbuj ponownie za chwilę.",
    busy_nothing_moved: "Nic nie zostało przeniesione: katalog jest zajęty inną pracą. Spróbuj ponownie za chwilę.",
  },
};
