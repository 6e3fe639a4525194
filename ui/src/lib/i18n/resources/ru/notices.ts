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
};
