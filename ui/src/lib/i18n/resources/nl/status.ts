import type { ResourceTree } from "../../translate";

// The statuses and refusals the core names by a code, keyed by that code.

export const nlStatus: ResourceTree = {
  coreStatus: {
    library_empty: "De bibliotheek is leeg: niets te verrijken.",
    loading_face_models_one: "{{count}} item in de wachtrij - gezichtsmodellen worden geladen…",
    loading_face_models_other: "{{count}} items in de wachtrij - gezichtsmodellen worden geladen…",
    face_models_ready: "Gezichtsmodellen klaar.",
    started_full: "Je bibliotheek wordt verwerkt (gezichten, tags en plaatsen per item)…",
    started_places: "Plaats- en landnamen worden uit GPS aangevuld…",
    started_people: "Gezichten worden in elke foto gezocht…",
    started_scenes: "Scènes en momenten worden beschreven…",
    places_offline: "Online plaatsen opzoeken staat uit in Instellingen: alleen al bekende plaatsnamen worden gebruikt.",
    loading_scene_model: "Scène-AI wordt geladen (de eerste keer kan een minuut duren)…",
    matching_faces: "Naamloze gezichten worden aan bekende personen gekoppeld…",
    scan_running: "Er loopt al een scan. Wacht tot die klaar is.",
    enrichment_running: "De bibliotheek wordt verrijkt. Wacht tot dat klaar is.",
    people_off: "Zet in Instellingen lokaal foto’s scannen en gezichten groeperen aan om personen te vinden.",
    scenes_off: "Zet in Instellingen lokaal foto’s scannen en scènelabels aan.",
    catalogue_busy: "De catalogus is bezig met ander werk. Probeer het zo meteen opnieuw.",
    busy_nothing_moved: "Er is niets verplaatst: de catalogus is bezig met ander werk. Probeer het zo meteen opnieuw.",
  },
};
