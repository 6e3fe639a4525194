import type { ResourceTree } from "../../translate";

// The Arabic texts of what the screens say about themselves (filters, failures,
// undone runs, folders out of reach, data a figure leaves out).
export const arNotices: ResourceTree = {
  shellDialog: {
    ok: "حسنًا",
    yes: "نعم",
    no: "لا",
  },
  calendar: {
    filterApplies: "يُطبَّق عامل تصفية المكتبة: {{filter}}",
    showWholeLibrary: "عرض المكتبة كاملة",
    undatedLeftOut_zero: "{{count}} عنصر بلا تاريخ التقاط في بياناتها الوصفية، ولا تظهر في التقويم.",
    undatedLeftOut_one: "عنصر واحد ({{count}}) بلا تاريخ التقاط في بياناته الوصفية، ولا يظهر في التقويم.",
    undatedLeftOut_two: "عنصران ({{count}}) بلا تاريخ التقاط في بياناتهما الوصفية، ولا يظهران في التقويم.",
    undatedLeftOut_few: "{{count}} عناصر بلا تاريخ التقاط في بياناتها الوصفية، ولا تظهر في التقويم.",
    undatedLeftOut_many: "{{count}} عنصرًا بلا تاريخ التقاط في بياناتها الوصفية، ولا تظهر في التقويم.",
    undatedLeftOut_other: "{{count}} عنصر بلا تاريخ التقاط في بياناتها الوصفية، ولا تظهر في التقويم.",
    undatedByFileDate_zero: "{{count}} عنصر بلا تاريخ التقاط في بياناتها الوصفية توضع حسب تاريخ الملف.",
    undatedByFileDate_one: "عنصر واحد ({{count}}) بلا تاريخ التقاط في بياناته الوصفية يوضع حسب تاريخ الملف.",
    undatedByFileDate_two: "عنصران ({{count}}) بلا تاريخ التقاط في بياناتهما الوصفية يوضعان حسب تاريخ الملف.",
    undatedByFileDate_few: "{{count}} عناصر بلا تاريخ التقاط في بياناتها الوصفية توضع حسب تاريخ الملف.",
    undatedByFileDate_many: "{{count}} عنصرًا بلا تاريخ التقاط في بياناتها الوصفية توضع حسب تاريخ الملف.",
    undatedByFileDate_other: "{{count}} عنصر بلا تاريخ التقاط في بياناتها الوصفية توضع حسب تاريخ الملف.",
  },
};
