import type { ResourceTree } from "../../translate";

// Italian texts of face tagging in the viewer (and of naming in the people capsule).

export const lightboxFaces: ResourceTree = {
  faceTagging: "Tag dei volti",
  faceTaggingPhoto: "Rileva i volti sul dispositivo, fai clic sul riquadro di un volto e salva un nome per i riconoscimenti futuri.",
  faceTaggingVideo:
    "Rileva i volti un fotogramma alla volta (metti in pausa o scorri il video), fai clic sul riquadro di un volto e salva un nome. Esegui di nuovo il rilevamento in un altro punto per aggiungere chi compare più avanti: i nuovi volti si aggiungono a quelli precedenti.",
  videoFacePauseDetectHint:
    "Metti in pausa (o usa la posizione di riproduzione attuale), poi fai clic su Rileva volti: ogni passaggio aggiunge i volti di quell’istante, così puoi taggare tutte le persone che compaiono nelle varie parti del clip.",
  detector: "Rilevatore",
  recognizer: "Riconoscimento",
  ready: "pronto",
  missing: "mancante",
  detectFaces: "Rileva volti",
  detectedMatched_one: "Volti rilevati: {{count}}; abbinati automaticamente a persone note: {{matched}}.",
  detectedMatched_other: "Volti rilevati: {{count}}; abbinati automaticamente a persone note: {{matched}}.",
  detectedOnly_one: "Volti rilevati: {{count}}.",
  detectedOnly_other: "Volti rilevati: {{count}}.",
  noFacesPhoto: "Nessun volto rilevato in questa foto.",
  noFacesVideo: "Nessun volto rilevato nel fotogramma rappresentativo del video.",
  facesSection: "Volti ({{count}})",
  faceSlot: "Volto {{n}}",
  unnamed: "Senza nome",
  matchPct: "{{pct}}%",
  faceTitleNamed: "Volto {{n}}: {{name}}",
  faceTitleUnnamed: "Volto {{n}} (senza nome)",
  nameThisPerson: "Dai un nome a questa persona",
  nameHint: "Scegli una persona esistente qui sotto o scrivi un nuovo nome; per i riconoscimenti viene riutilizzato lo stesso ID persona.",
  changeAssignmentTitle: "Assegna o cambia la persona",
  changeAssignmentHint: "Questo volto è già associato a qualcuno: modifica il nome, scegline uno dall’elenco o rimuovilo qui sotto.",
  namePlaceholder: "Scrivi o scegli un nome esistente…",
  save: "Salva",
  updateAssignment: "Aggiorna",
  faceTagSaved: "Tag del volto salvato.",
  clearAssigned: "Rimuovi il nome assegnato",
  removedName: "Nome assegnato rimosso.",
  clickFacePhoto: "Fai clic sul riquadro di un volto o su una riga dell’elenco per taggarlo.",
  clickFaceVideo: "Fai clic sul riquadro di un volto nel fotogramma rappresentativo o su una riga dell’elenco per taggarlo.",
};
