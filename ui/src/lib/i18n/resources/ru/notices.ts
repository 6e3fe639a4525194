import type { ResourceTree } from "../../translate";

// The Russian texts of what the screens say about themselves (filters, failures,
// undone runs, folders out of reach, data a figure leaves out).
export const ruNotices: ResourceTree = {
  shellDialog: {
    ok: "ОК",
    yes: "Да",
    no: "Нет",
  },
  calendar: {
    filterApplies: "Действует фильтр медиатеки: {{filter}}",
    showWholeLibrary: "Показать всю медиатеку",
    undatedLeftOut_one: "У {{count}} элемента нет даты съёмки в метаданных, его нет в календаре.",
    undatedLeftOut_few: "У {{count}} элементов нет даты съёмки в метаданных, их нет в календаре.",
    undatedLeftOut_many: "У {{count}} элементов нет даты съёмки в метаданных, их нет в календаре.",
    undatedLeftOut_other: "У {{count}} элемента нет даты съёмки в метаданных, его нет в календаре.",
    undatedByFileDate_one: "{{count}} элемент без даты съёмки в метаданных размещён по дате файла.",
    undatedByFileDate_few: "{{count}} элемента без даты съёмки в метаданных размещены по дате файла.",
    undatedByFileDate_many: "{{count}} элементов без даты съёмки в метаданных размещены по дате файла.",
    undatedByFileDate_other: "{{count}} элемента без даты съёмки в метаданных размещены по дате файла.",
  },
  activityFeed: {
    titleExportUndone: "Экспорт отменён",
    titleMoveUndone: "Перемещение отменено",
    titleCleanupUndone: "Очистка отменена",
    detailExportUndone_one: "{{count}} копия удалена · оригиналы не изменены",
    detailExportUndone_few: "{{count}} копии удалены · оригиналы не изменены",
    detailExportUndone_many: "{{count}} копий удалено · оригиналы не изменены",
    detailExportUndone_other: "{{count}} копии удалено · оригиналы не изменены",
    detailMoveUndone_one: "{{count}} файл возвращён на место",
    detailMoveUndone_few: "{{count}} файла возвращены на место",
    detailMoveUndone_many: "{{count}} файлов возвращено на место",
    detailMoveUndone_other: "{{count}} файла возвращено на место",
    detailCleanupUndone_one: "{{count}} файл возвращён из архива",
    detailCleanupUndone_few: "{{count}} файла возвращены из архива",
    detailCleanupUndone_many: "{{count}} файлов возвращено из архива",
    detailCleanupUndone_other: "{{count}} файла возвращено из архива",
  },
  activityScreen: {
    metricCopiedSubUndone: "Экспорты отменены",
    metricArchivedSubUndone: "Архивация отменена",
  },
  home: {
    reviewDupesNoneBody: "Сейчас нет дубликатов для проверки. Sorvi ищет снова после каждого сканирования.",
    openCleanup: "Открыть очистку",
    healthNothingYet: "Пока нечего проверять",
  },
  placesExplorer: {
    pinnedPlace: "Отмеченное место",
  },
  memoriesScreen: {
    typePlace: "Место",
    typeMoment: "Момент",
    typeTrip: "Поездка",
    typeEvent: "Событие",
    typeMemory: "Воспоминание",
    eventScore: "{{items}} · оценка {{score}}",
  },
  settings: {
    themeLight: "Светлая",
    quickLibraryFiles_one: "{{count}} файл",
    quickLibraryFiles_few: "{{count}} файла",
    quickLibraryFiles_many: "{{count}} файлов",
    quickLibraryFiles_other: "{{count}} файла",
  },
  jobTime: {
    secondsLeft: "осталось ~{{s}} с",
    minutesLeft: "осталось ~{{m}} мин",
    minutesSecondsLeft: "осталось ~{{m}} мин {{s}} с",
    hoursLeft: "осталось ~{{h}} ч",
    hoursMinutesLeft: "осталось ~{{h}} ч {{m}} мин",
    waitUnknown: "Минутку — оценим ожидание после нескольких фото.",
    waitQuick: "Это быстро — меньше ~3 минут. Разомнитесь или выпейте воды.",
    waitDrink: "Примерно 3–10 минут — как раз на чашку чая.",
    waitEpisode: "Скорее всего 10–50 минут — хватит на серию.",
    waitMovie: "Возможно, от ~50 минут до пары часов — на целый фильм.",
    waitOvernight: "Это может занять много часов — разумно вздремнуть или оставить на ночь.",
  },
  scan: {
    checking: "Проверка {{done}}/{{total}} · неизменённые файлы пропускаются",
  },
  time: {
    undatedGroup: "Без даты",
  },
  scanSummary: {
    folderOutOfReach: "{{path}} недоступна (отключённый диск или перемещённая либо удалённая папка); её элементы сохранены.",
  },
};
