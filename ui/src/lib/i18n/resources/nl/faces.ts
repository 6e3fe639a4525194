import type { ResourceTree } from "../../translate";

// Dutch texts of face tagging in the viewer (and of naming in the people capsule).

export const nlLightboxFaces: ResourceTree = {
  faceTagging: "Gezichten taggen",
  faceTaggingPhoto: "Herken gezichten op dit apparaat, klik op een gezichtskader en sla een naam op voor toekomstige herkenning.",
  faceTaggingVideo:
    "Herken gezichten beeld voor beeld (pauzeer of spoel), klik op een gezichtskader en sla een naam op. Start de herkenning opnieuw op een ander tijdstip om mensen toe te voegen die later in beeld komen – nieuwe gezichten komen naast de eerdere.",
  videoFacePauseDetectHint:
    "Pauzeer (of gebruik de huidige afspeelpositie) en tik op Gezichten herkennen – elke ronde voegt de gezichten van dat moment toe, zodat je iedereen in verschillende delen van de clip kunt taggen.",
  detector: "Detector",
  recognizer: "Herkenner",
  ready: "gereed",
  missing: "ontbreekt",
  detectFaces: "Gezichten herkennen",
  detectedMatched_one: "{{count}} gezicht herkend, waarvan {{matched}} automatisch gekoppeld aan een bekende persoon.",
  detectedMatched_other: "{{count}} gezichten herkend, waarvan {{matched}} automatisch gekoppeld aan bekende personen.",
  detectedOnly_one: "{{count}} gezicht herkend.",
  detectedOnly_other: "{{count}} gezichten herkend.",
  noFacesPhoto: "Geen gezichten herkend op deze foto.",
  noFacesVideo: "Geen gezichten herkend op het representatieve videobeeld.",
  facesSection: "Gezichten ({{count}})",
  faceSlot: "Gezicht {{n}}",
  unnamed: "Naamloos",
  matchPct: "{{pct}}%",
  faceTitleNamed: "Gezicht {{n}}: {{name}}",
  faceTitleUnnamed: "Gezicht {{n}} (naamloos)",
  nameThisPerson: "Geef deze persoon een naam",
  nameHint: "Kies hieronder een bestaande persoon of typ een nieuwe naam; dezelfde persoons-ID wordt hergebruikt voor herkenning.",
  changeAssignmentTitle: "Persoon koppelen of wijzigen",
  changeAssignmentHint: "Dit gezicht is al aan iemand gekoppeld – pas de naam aan, kies uit de lijst of wis de koppeling hieronder.",
  namePlaceholder: "Typ of kies een bestaande…",
  save: "Opslaan",
  updateAssignment: "Bijwerken",
  faceTagSaved: "Gezichtstag opgeslagen.",
  clearAssigned: "Gekoppelde naam wissen",
  removedName: "De gekoppelde naam is verwijderd.",
  clickFacePhoto: "Klik op een gezichtskader of een regel in de lijst om het te taggen.",
  clickFaceVideo: "Klik op een gezichtskader in het representatieve beeld of een regel in de lijst om het te taggen.",
};
