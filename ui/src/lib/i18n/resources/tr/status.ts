import type { ResourceTree } from "../../translate";

// The statuses and refusals the core names by a code, keyed by that code.

export const trStatus: ResourceTree = {
  coreStatus: {
    library_empty: "Kitaplık boş; zenginleştirilecek bir şey yok.",
    loading_face_models_one: "{{count}} öğe sırada - yüz modelleri yükleniyor…",
    loading_face_models_other: "{{count}} öğe sırada - yüz modelleri yükleniyor…",
    face_models_ready: "Yüz modelleri hazır.",
    started_full: "Kitaplığınız işleniyor (her öğe için yüzler, etiketler, yerler)…",
    started_places: "GPS'ten şehir ve ülke adları ekleniyor…",
    started_people: "Her fotoğrafta yüzler aranıyor…",
    started_scenes: "Sahneler ve anlar tanımlanıyor…",
    places_offline: "Çevrimiçi yer araması Ayarlar'da kapalı; yalnızca bilinen yer adları kullanılıyor.",
    loading_scene_model: "Sahne yapay zekâsı yükleniyor (ilk seferde bir dakika sürebilir)…",
    matching_faces: "Adsız yüzler bilinen kişilerle eşleştiriliyor…",
    scan_running: "Zaten bir tarama sürüyor. Bitmesini bekleyin.",
    enrichment_running: "Kitaplık zenginleştiriliyor. Bitmesini bekleyin.",
    people_off: "Kişileri bulmak için Ayarlar'da yerel fotoğraf taramasını ve yüz gruplamayı açın.",
    scenes_off: "Ayarlar'da yerel fotoğraf taramasını ve sahne etiketlerini açın.",
    catalogue_busy: "Katalog başka bir işle meşgul. Birazdan yeniden deneyin.",
    busy_nothing_moved: "Hiçbir şey taşınmadı: katalog başka bir işle meşgul. Birazdan yeniden deneyin.",
  },
};
