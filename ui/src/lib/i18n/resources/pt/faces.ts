import type { ResourceTree } from "../../translate";

// Portuguese texts of face tagging in the viewer (and of naming in the people capsule).

export const lightboxFaces: ResourceTree = {
  faceTagging: "Identificação de rostos",
  faceTaggingPhoto: "Detecte rostos no dispositivo, clique na caixa de um rosto e salve um nome para reconhecimentos futuros.",
  faceTaggingVideo:
    "Detecte rostos um quadro por vez (pause ou percorra o vídeo), clique na caixa de um rosto e salve um nome. Detecte de novo em outro momento do vídeo para adicionar quem aparece depois — os novos rostos são mantidos junto com os anteriores.",
  videoFacePauseDetectHint:
    "Pause (ou use a posição atual da reprodução) e clique em Detectar rostos — cada execução adiciona os rostos daquele instante, para que todas as pessoas que aparecem em diferentes partes do clipe possam ser identificadas.",
  detector: "Detector",
  recognizer: "Reconhecimento",
  ready: "pronto",
  missing: "ausente",
  detectFaces: "Detectar rostos",
  detectedMatched_one: "{{count}} rosto detectado; {{matched}} associado automaticamente a uma pessoa conhecida.",
  detectedMatched_other: "{{count}} rostos detectados; {{matched}} associado(s) automaticamente a pessoas conhecidas.",
  detectedOnly_one: "{{count}} rosto detectado.",
  detectedOnly_other: "{{count}} rostos detectados.",
  noFacesPhoto: "Nenhum rosto detectado nesta foto.",
  noFacesVideo: "Nenhum rosto detectado no quadro representativo do vídeo.",
  facesSection: "Rostos ({{count}})",
  faceSlot: "Rosto {{n}}",
  unnamed: "Sem nome",
  matchPct: "{{pct}}%",
  faceTitleNamed: "Rosto {{n}}: {{name}}",
  faceTitleUnnamed: "Rosto {{n}} (sem nome)",
  nameThisPerson: "Dar nome a esta pessoa",
  nameHint: "Escolha uma pessoa existente abaixo ou digite um novo nome; o mesmo ID de pessoa é reutilizado no reconhecimento.",
  changeAssignmentTitle: "Atribuir ou trocar a pessoa",
  changeAssignmentHint: "Este rosto já está associado a alguém — edite o nome, escolha um da lista ou limpe abaixo.",
  namePlaceholder: "Digite ou escolha um nome existente…",
  save: "Salvar",
  updateAssignment: "Atualizar",
  faceTagSaved: "Identificação do rosto salva.",
  clearAssigned: "Limpar o nome atribuído",
  removedName: "O nome atribuído foi removido.",
  clickFacePhoto: "Clique na caixa de um rosto ou em uma linha da lista para identificá-lo.",
  clickFaceVideo: "Clique na caixa de um rosto no quadro representativo ou em uma linha da lista para identificá-lo.",
};
