import type { ResourceTree } from "../../translate";

// Turkish texts of face tagging in the viewer (and of naming in the people capsule).

export const lightboxFaces: ResourceTree = {
  faceTagging: "Yüz etiketleme",
  faceTaggingPhoto: "Yüzleri bu cihazda algılayın, bir yüz kutusuna tıklayın ve sonraki eşleştirmeler için bir ad kaydedin.",
  faceTaggingVideo:
    "Yüzler her seferinde tek bir karede algılanır (duraklatın veya ileri geri sarın); bir yüz kutusuna tıklayıp ad kaydedin. Daha sonra görünen kişileri eklemek için algılamayı başka bir anda yeniden çalıştırın; yeni yüzler öncekilerin yanına eklenir.",
  videoFacePauseDetectHint:
    "Videoyu duraklatın (veya geçerli oynatma konumunu kullanın), ardından Yüzleri algıla düğmesine dokunun. Her çalıştırma o anın yüzlerini ekler; böylece klibin farklı yerlerinde görünen herkes etiketlenebilir.",
  detector: "Algılayıcı",
  recognizer: "Tanıyıcı",
  ready: "hazır",
  missing: "eksik",
  detectFaces: "Yüzleri algıla",
  detectedMatched_one: "{{count}} yüz algılandı, {{matched}} tanesi bilinen kişilerle otomatik eşleştirildi.",
  detectedMatched_other: "{{count}} yüz algılandı, {{matched}} tanesi bilinen kişilerle otomatik eşleştirildi.",
  detectedOnly_one: "{{count}} yüz algılandı.",
  detectedOnly_other: "{{count}} yüz algılandı.",
  noFacesPhoto: "Bu fotoğrafta yüz algılanmadı.",
  noFacesVideo: "Videonun temsili karesinde yüz algılanmadı.",
  facesSection: "Yüzler ({{count}})",
  faceSlot: "Yüz {{n}}",
  unnamed: "Adsız",
  matchPct: "%{{pct}}",
  faceTitleNamed: "Yüz {{n}}: {{name}}",
  faceTitleUnnamed: "Yüz {{n}} (adsız)",
  nameThisPerson: "Bu kişiye ad verin",
  nameHint: "Aşağıdan mevcut bir kişiyi seçin veya yeni bir ad yazın; eşleştirme için aynı kişi kimliği kullanılır.",
  changeAssignmentTitle: "Kişi ata veya değiştir",
  changeAssignmentHint: "Bu yüz zaten birine bağlı: adı düzenleyin, listeden seçin veya aşağıdan kaldırın.",
  namePlaceholder: "Yazın veya mevcut birini seçin…",
  save: "Kaydet",
  updateAssignment: "Güncelle",
  faceTagSaved: "Yüz etiketi kaydedildi.",
  clearAssigned: "Atanan adı kaldır",
  removedName: "Atanan ad kaldırıldı.",
  clickFacePhoto: "Etiketlemek için bir yüz kutusuna veya listedeki bir satıra tıklayın.",
  clickFaceVideo: "Etiketlemek için temsili karedeki bir yüz kutusuna veya listedeki bir satıra tıklayın.",
};
