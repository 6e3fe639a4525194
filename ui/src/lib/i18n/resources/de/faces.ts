import type { ResourceTree } from "../../translate";

// German texts of face tagging in the viewer (and of naming in the people capsule).

export const deLightboxFaces: ResourceTree = {
  faceTagging: "Gesichter zuordnen",
  faceTaggingPhoto: "Gesichter auf dem Gerät erkennen, auf einen Gesichtsrahmen klicken und einen Namen für künftige Zuordnungen speichern.",
  faceTaggingVideo:
    "Gesichter Bild für Bild erkennen (anhalten oder spulen), auf einen Gesichtsrahmen klicken und einen Namen speichern. Führen Sie die Erkennung an einer anderen Stelle erneut aus, um später auftauchende Personen hinzuzufügen – neue Gesichter kommen zu den bisherigen hinzu.",
  videoFacePauseDetectHint:
    "Halten Sie das Video an (oder nutzen Sie die aktuelle Wiedergabeposition) und tippen Sie auf „Gesichter erkennen“ – jeder Durchlauf fügt die Gesichter dieses Moments hinzu, sodass sich alle Personen aus verschiedenen Teilen des Clips zuordnen lassen.",
  detector: "Erkennung",
  recognizer: "Wiedererkennung",
  ready: "bereit",
  missing: "fehlt",
  detectFaces: "Gesichter erkennen",
  detectedMatched_one: "{{count}} Gesicht erkannt, davon {{matched}} automatisch einer bekannten Person zugeordnet.",
  detectedMatched_other: "{{count}} Gesichter erkannt, {{matched}} davon automatisch bekannten Personen zugeordnet.",
  detectedOnly_one: "{{count}} Gesicht erkannt.",
  detectedOnly_other: "{{count}} Gesichter erkannt.",
  noFacesPhoto: "Auf diesem Foto wurden keine Gesichter erkannt.",
  noFacesVideo: "Auf dem repräsentativen Videobild wurden keine Gesichter erkannt.",
  facesSection: "Gesichter ({{count}})",
  faceSlot: "Gesicht {{n}}",
  unnamed: "Ohne Namen",
  matchPct: "{{pct}}%",
  faceTitleNamed: "Gesicht {{n}}: {{name}}",
  faceTitleUnnamed: "Gesicht {{n}} (ohne Namen)",
  nameThisPerson: "Person benennen",
  nameHint: "Wählen Sie unten eine vorhandene Person oder geben Sie einen neuen Namen ein; für die Zuordnung wird dieselbe Personen-ID weiterverwendet.",
  changeAssignmentTitle: "Person zuordnen oder ändern",
  changeAssignmentHint: "Dieses Gesicht ist bereits jemandem zugeordnet – ändern Sie den Namen, wählen Sie aus der Liste oder heben Sie die Zuordnung unten auf.",
  namePlaceholder: "Eingeben oder vorhandene wählen…",
  save: "Speichern",
  updateAssignment: "Aktualisieren",
  faceTagSaved: "Zuordnung gespeichert.",
  clearAssigned: "Zugeordneten Namen entfernen",
  removedName: "Der zugeordnete Name wurde entfernt.",
  clickFacePhoto: "Klicken Sie auf einen Gesichtsrahmen oder eine Zeile der Liste, um es zuzuordnen.",
  clickFaceVideo: "Klicken Sie auf einen Gesichtsrahmen im repräsentativen Bild oder eine Zeile der Liste, um es zuzuordnen.",
};
