import type { ResourceTree } from "../../translate";

// The statuses and refusals the core names by a code, keyed by that code.

export const svStatus: ResourceTree = {
  coreStatus: {
    library_empty: "Biblioteket är tomt – inget att berika.",
    loading_face_models_one: "{{count}} objekt i kö – ansiktsmodeller läses in…",
    loading_face_models_other: "{{count}} objekt i kö – ansiktsmodeller läses in…",
    face_models_ready: "Ansiktsmodellerna är klara.",
    started_full: "Ditt bibliotek bearbetas (ansikten, taggar och platser per objekt)…",
    started_places: "Stads- och landsnamn läggs till från GPS…",
    started_people: "Ansikten letas upp i varje foto…",
    started_scenes: "Scener och ögonblick beskrivs…",
    places_offline: "Platssökning online är avstängd i Inställningar – bara redan kända platsnamn används.",
    loading_scene_model: "Scen-AI läses in (första gången kan ta en minut)…",
    matching_faces: "Namnlösa ansikten matchas mot kända personer…",
    scan_running: "En genomsökning pågår redan. Vänta tills den är klar.",
    enrichment_running: "Biblioteket berikas. Vänta tills det är klart.",
    people_off: "Slå på lokal fotogenomsökning och ansiktsgruppering i Inställningar för att hitta personer.",
    scenes_off: "Slå på lokal fotogenomsökning och scenetiketter i Inställningar.",
    catalogue_busy: "Katalogen är upptagen av annat arbete. Försök igen om en stund.",
    busy_nothing_moved: "Inget flyttades: katalogen är upptagen av annat arbete. Försök igen om en stund.",
  },
};
