import type { ResourceTree } from "../../translate";

// Swedish texts of face tagging in the viewer (and of naming in the people capsule).

export const svLightboxFaces: ResourceTree = {
  faceTagging: "Tagga ansikten",
  faceTaggingPhoto: "Hitta ansikten på enheten, klicka på en ansiktsram och spara ett namn för framtida matchning.",
  faceTaggingVideo:
    "Hitta ansikten en bildruta i taget (pausa eller spola), klicka på en ansiktsram och spara ett namn. Kör sökningen igen vid en annan tidpunkt för att lägga till personer som dyker upp senare – nya ansikten sparas bredvid de tidigare.",
  videoFacePauseDetectHint:
    "Pausa (eller använd den aktuella uppspelningspositionen) och tryck på Hitta ansikten – varje körning lägger till ansiktena från just det ögonblicket, så att alla i olika delar av klippet kan taggas.",
  detector: "Detektor",
  recognizer: "Igenkänning",
  ready: "klar",
  missing: "saknas",
  detectFaces: "Hitta ansikten",
  detectedMatched_one: "Hittade {{count}} ansikte, varav {{matched}} matchades automatiskt mot en känd person.",
  detectedMatched_other: "Hittade {{count}} ansikten, varav {{matched}} matchades automatiskt mot kända personer.",
  detectedOnly_one: "Hittade {{count}} ansikte.",
  detectedOnly_other: "Hittade {{count}} ansikten.",
  noFacesPhoto: "Inga ansikten hittades i det här fotot.",
  noFacesVideo: "Inga ansikten hittades i videons representativa bildruta.",
  facesSection: "Ansikten ({{count}})",
  faceSlot: "Ansikte {{n}}",
  unnamed: "Namnlöst",
  matchPct: "{{pct}} %",
  faceTitleNamed: "Ansikte {{n}}: {{name}}",
  faceTitleUnnamed: "Ansikte {{n}} (namnlöst)",
  nameThisPerson: "Namnge personen",
  nameHint: "Välj en befintlig person nedan eller skriv ett nytt namn; samma person-id återanvänds för matchning.",
  changeAssignmentTitle: "Koppla eller ändra person",
  changeAssignmentHint: "Ansiktet är redan kopplat till någon – ändra namnet, välj i listan eller ta bort kopplingen nedan.",
  namePlaceholder: "Skriv eller välj befintlig…",
  save: "Spara",
  updateAssignment: "Uppdatera",
  faceTagSaved: "Ansiktstaggen sparades.",
  clearAssigned: "Ta bort kopplat namn",
  removedName: "Det kopplade namnet togs bort.",
  clickFacePhoto: "Klicka på en ansiktsram eller en rad i listan för att tagga den.",
  clickFaceVideo: "Klicka på en ansiktsram i den representativa bildrutan eller en rad i listan för att tagga den.",
};
