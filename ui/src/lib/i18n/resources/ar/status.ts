import type { ResourceTree } from "../../translate";

// The statuses and refusals the core names by a code, keyed by that code.

export const arStatus: ResourceTree = {
  coreStatus: {
    library_empty: "المكتبة فارغة، فلا شيء لإثرائه.",
    loading_face_models_zero: "لا عناصر في قائمة الانتظار - جارٍ تحميل نماذج الوجوه…",
    loading_face_models_one: "عنصر واحد في قائمة الانتظار - جارٍ تحميل نماذج الوجوه…",
    loading_face_models_two: "عنصران في قائمة الانتظار - جارٍ تحميل نماذج الوجوه…",
    loading_face_models_few: "{{count}} عناصر في قائمة الانتظار - جارٍ تحميل نماذج الوجوه…",
    loading_face_models_many: "{{count}} عنصرًا في قائمة الانتظار - جارٍ تحميل نماذج الوجوه…",
    loading_face_models_other: "{{count}} عنصر في قائمة الانتظار - جارٍ تحميل نماذج الوجوه…",
    face_models_ready: "نماذج الوجوه جاهزة.",
    started_full: "جارٍ معالجة مكتبتك (الوجوه والوسوم والأماكن لكل عنصر)…",
    started_places: "جارٍ إضافة أسماء المدن والبلدان من GPS…",
    started_people: "جارٍ البحث عن الوجوه في كل صورة…",
    started_scenes: "جارٍ وصف المشاهد واللحظات…",
    places_offline: "البحث عن الأماكن عبر الإنترنت متوقف في الإعدادات، لذا تُستخدم أسماء الأماكن المعروفة فقط.",
    loading_scene_model: "جارٍ تحميل ذكاء المشاهد الاصطناعي (قد تستغرق المرة الأولى دقيقة)…",
    matching_faces: "جارٍ مطابقة الوجوه غير المسمّاة مع الأشخاص المعروفين…",
    scan_running: "هناك فحص قيد التشغيل بالفعل. انتظر حتى ينتهي.",
    enrichment_running: "جارٍ إثراء المكتبة. انتظر حتى ينتهي.",
    people_off: "للعثور على الأشخاص، شغّل الفحص المحلي للصور وتجميع الوجوه في الإعدادات.",
    scenes_off: "شغّل الفحص المحلي للصور ووسوم المشاهد في الإعدادات.",
    catalogue_busy: "الفهرس مشغول بعمل آخر. حاول مرة أخرى بعد لحظات.",
    busy_nothing_moved: "لم يُنقل أي شيء: الفهرس مشغول بعمل آخر. حاول مرة أخرى بعد لحظات.",
  },
};
