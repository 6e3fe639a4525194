import type { ResourceTree } from "../../translate";

// The statuses and refusals the core names by a code, keyed by that code.

export const deStatus: ResourceTree = {
  coreStatus: {
    library_empty: "Die Mediathek ist leer – nichts anzureichern.",
    loading_face_models_one: "{{count}} Element in der Warteschlange – Gesichtsmodelle werden geladen…",
    loading_face_models_other: "{{count}} Elemente in der Warteschlange – Gesichtsmodelle werden geladen…",
    face_models_ready: "Gesichtsmodelle bereit.",
    started_full: "Ihre Mediathek wird verarbeitet (Gesichter, Schlagwörter, Orte je Element)…",
    started_places: "Stadt- und Ländernamen werden aus GPS-Daten ergänzt…",
    started_people: "Gesichter werden in jedem Foto gesucht…",
    started_scenes: "Szenen und Momente werden beschrieben…",
    places_offline: "Die Online-Ortssuche ist in den Einstellungen aus – nur bereits bekannte Ortsnamen werden verwendet.",
    loading_scene_model: "Szenen-KI wird geladen (beim ersten Mal kann das eine Minute dauern)…",
    matching_faces: "Unbenannte Gesichter werden bekannten Personen zugeordnet…",
    scan_running: "Es läuft bereits ein Scan. Warten Sie, bis er fertig ist.",
    enrichment_running: "Die Mediathek wird gerade angereichert. Warten Sie, bis das fertig ist.",
    people_off: "Schalten Sie in den Einstellungen das lokale Fotoscannen und die Gesichtsgruppierung ein, um Personen zu finden.",
    scenes_off: "Schalten Sie in den Einstellungen das lokale Fotoscannen und die Szenenlabels ein.",
    catalogue_busy: "Der Katalog ist gerade mit anderer Arbeit beschäftigt. Versuchen Sie es gleich noch einmal.",
    busy_nothing_moved: "Es wurde nichts verschoben: Der Katalog ist gerade mit anderer Arbeit beschäftigt. Versuchen Sie es gleich noch einmal.",
  },
};
