import type { ResourceTree } from "../../translate";

// Spanish texts of face tagging in the viewer (and of naming in the people capsule).

export const lightboxFaces: ResourceTree = {
  faceTagging: "Etiquetado de caras",
  faceTaggingPhoto: "Detecta las caras en el dispositivo, haz clic en el recuadro de una cara y guarda un nombre para reconocerla en el futuro.",
  faceTaggingVideo:
    "Detecta las caras fotograma a fotograma (pausa o desplázate por el vídeo), haz clic en el recuadro de una cara y guarda un nombre. Vuelve a detectar en otro momento del vídeo para añadir a quienes aparecen más tarde: las caras nuevas se suman a las anteriores.",
  videoFacePauseDetectHint:
    "Pausa el vídeo (o usa la posición de reproducción actual) y pulsa Detectar caras: cada pasada añade las caras de ese momento, para que puedas etiquetar a todas las personas que aparecen a lo largo del clip.",
  detector: "Detector",
  recognizer: "Reconocimiento",
  ready: "listo",
  missing: "no disponible",
  detectFaces: "Detectar caras",
  detectedMatched_one: "{{count}} cara detectada; {{matched}} asociada automáticamente a una persona conocida.",
  detectedMatched_other: "{{count}} caras detectadas; {{matched}} asociada(s) automáticamente a personas conocidas.",
  detectedOnly_one: "{{count}} cara detectada.",
  detectedOnly_other: "{{count}} caras detectadas.",
  noFacesPhoto: "No se han detectado caras en esta foto.",
  noFacesVideo: "No se han detectado caras en el fotograma representativo del vídeo.",
  facesSection: "Caras ({{count}})",
  faceSlot: "Cara {{n}}",
  unnamed: "Sin nombre",
  matchPct: "{{pct}} %",
  faceTitleNamed: "Cara {{n}}: {{name}}",
  faceTitleUnnamed: "Cara {{n}} (sin nombre)",
  nameThisPerson: "Poner nombre a esta persona",
  nameHint: "Elige una persona existente abajo o escribe un nombre nuevo; se reutiliza el mismo identificador de persona para el reconocimiento.",
  changeAssignmentTitle: "Asignar o cambiar la persona",
  changeAssignmentHint: "Esta cara ya está asociada a alguien: edita el nombre, elige uno de la lista o bórralo abajo.",
  namePlaceholder: "Escribe o elige un nombre existente…",
  save: "Guardar",
  updateAssignment: "Actualizar",
  faceTagSaved: "Etiqueta de cara guardada.",
  clearAssigned: "Quitar el nombre asignado",
  removedName: "Se ha quitado el nombre asignado.",
  clickFacePhoto: "Haz clic en el recuadro de una cara o en una fila de la lista para etiquetarla.",
  clickFaceVideo: "Haz clic en el recuadro de una cara en el fotograma representativo o en una fila de la lista para etiquetarla.",
};
