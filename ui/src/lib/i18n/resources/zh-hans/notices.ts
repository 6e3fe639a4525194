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
  activityFeed: {
    titleExportUndone: "导出已撤销",
    titleMoveUndone: "移动已撤销",
    titleCleanupUndone: "清理已撤销",
    detailExportUndone_other: "已删除 {{count}} 个副本 · 原件未更改",
    detailMoveUndone_other: "已将 {{count}} 个文件移回原处",
    detailCleanupUndone_other: "已从归档中放回 {{count}} 个文件",
  },
  activityScreen: {
    metricCopiedSubUndone: "导出已撤销",
    metricArchivedSubUndone: "归档已撤销",
  },
  home: {
    reviewDupesNoneBody: "目前没有需要检查的重复项。每次扫描后 Sorvi 都会重新查找。",
    openCleanup: "打开清理",
    healthNothingYet: "暂无可检查的内容",
  },
  scanSummary: {
    folderOutOfReach: "无法访问 {{path}}（已断开的驱动器，或已移动或删除的文件夹）；其中的项目会保留。",
  },
};
