import type { ResourceTree } from "../../translate";

// The Simplified Chinese texts of what the screens say about themselves (filters, failures,
// undone runs, folders out of reach, data a figure leaves out).
export const zhHansNotices: ResourceTree = {
  shellDialog: {
    ok: "确定",
    yes: "是",
    no: "否",
  },
  calendar: {
    filterApplies: "已应用图库筛选：{{filter}}",
    showWholeLibrary: "显示整个图库",
    undatedLeftOut_other: "{{count}} 项的元数据中没有拍摄日期，未显示在日历中。",
    undatedByFileDate_other: "元数据中没有拍摄日期的 {{count}} 项按文件日期显示。",
  },
};
