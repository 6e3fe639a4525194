import type { ResourceTree } from "../../translate";

// French texts of face tagging in the viewer (and of naming in the people capsule).

export const lightboxFaces: ResourceTree = {
  faceTagging: "Identification des visages",
  faceTaggingPhoto: "Détectez les visages sur l’appareil, cliquez sur un cadre de visage et enregistrez un nom pour les prochaines correspondances.",
  faceTaggingVideo:
    "Détectez les visages sur une image à la fois (mettez en pause ou déplacez-vous dans la vidéo), cliquez sur un cadre de visage et enregistrez un nom. Relancez la détection à un autre moment pour ajouter les personnes qui apparaissent plus tard — les nouveaux visages s’ajoutent aux précédents.",
  videoFacePauseDetectHint:
    "Mettez en pause (ou gardez la position de lecture actuelle), puis cliquez sur « Détecter les visages » — chaque passage ajoute les visages de cet instant, pour identifier toutes les personnes qui apparaissent au fil du clip.",
  detector: "Détecteur",
  recognizer: "Reconnaissance",
  ready: "prêt",
  missing: "absent",
  detectFaces: "Détecter les visages",
  detectedMatched_one: "{{count}} visage détecté, dont {{matched}} associé automatiquement à une personne connue.",
  detectedMatched_other: "{{count}} visages détectés, dont {{matched}} associé(s) automatiquement à des personnes connues.",
  detectedOnly_one: "{{count}} visage détecté.",
  detectedOnly_other: "{{count}} visages détectés.",
  noFacesPhoto: "Aucun visage détecté sur cette photo.",
  noFacesVideo: "Aucun visage détecté sur l’image représentative de la vidéo.",
  facesSection: "Visages ({{count}})",
  faceSlot: "Visage {{n}}",
  unnamed: "Sans nom",
  matchPct: "{{pct}} %",
  faceTitleNamed: "Visage {{n}} : {{name}}",
  faceTitleUnnamed: "Visage {{n}} (sans nom)",
  nameThisPerson: "Nommer cette personne",
  nameHint: "Choisissez une personne existante ci-dessous ou saisissez un nouveau nom ; le même identifiant de personne est réutilisé pour les correspondances.",
  changeAssignmentTitle: "Attribuer ou changer la personne",
  changeAssignmentHint: "Ce visage est déjà associé à quelqu’un — modifiez le nom, choisissez dans la liste ou effacez-le ci-dessous.",
  namePlaceholder: "Saisissez ou choisissez un nom existant…",
  save: "Enregistrer",
  updateAssignment: "Mettre à jour",
  faceTagSaved: "Identification enregistrée.",
  clearAssigned: "Effacer le nom attribué",
  removedName: "Nom attribué retiré.",
  clickFacePhoto: "Cliquez sur un cadre de visage ou sur une ligne de la liste pour l’identifier.",
  clickFaceVideo: "Cliquez sur un cadre de visage de l’image représentative ou sur une ligne de la liste pour l’identifier.",
};
