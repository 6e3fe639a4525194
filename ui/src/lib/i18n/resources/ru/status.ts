import type { ResourceTree } from "../../translate";

// The statuses and refusals the core names by a code, keyed by that code.

export const ruStatus: ResourceTree = {
  coreStatus: {
    library_empty: "Медиатека пуста — обогащать нечего.",
    loading_face_models_one: "В очереди {{count}} элемент — загружаются модели лиц…",
    loading_face_models_few: "В очереди {{count}} элемента — загружаются модели лиц…",
    loading_face_models_many: "В очереди {{count}} элементов — загружаются модели лиц…",
    loading_face_models_other: "В очереди {{count}} элемента — загружаются модели лиц…",
    face_models_ready: "Модели лиц готовы.",
    started_full: "Обработка медиатеки (лица, метки и места для каждого элемента)…",
    started_places: "Добавление названий городов и стран по GPS…",
    started_people: "Поиск лиц на каждом фото…",
    started_scenes: "Описание сцен и моментов…",
    places_offline: "Онлайн-поиск мест выключен в настройках — используются только уже известные названия мест.",
    loading_scene_model: "Загрузка ИИ сцен (в первый раз это может занять минуту)…",
    matching_faces: "Сопоставление безымянных лиц с известными людьми…",
    scan_running: "Сканирование уже идёт. Дождитесь его окончания.",
    enrichment_running: "Идёт обогащение медиатеки. Дождитесь его окончания.",
    people_off: "Чтобы находить людей, включите в настройках локальное сканирование фото и группировку лиц.",
    scenes_off: "Включите в настройках локальное сканирование фото и метки сцен.",
    catalogue_busy: "Каталог занят другой работой. Повторите попытку через минуту.",
    busy_nothing_moved: "Ничего не перемещено: каталог занят другой работой. Повторите попытку через минуту.",
  },
};
