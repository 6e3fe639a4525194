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
  placesExplorer: {
    pinnedPlace: "已标记的地点",
  },
  memoriesScreen: {
    typePlace: "地点",
    typeMoment: "时刻",
    typeTrip: "旅行",
    typeEvent: "活动",
    typeMemory: "回忆",
    eventScore: "{{items}} · 评分 {{score}}",
  },
  settings: {
    themeLight: "浅色",
    quickLibraryFiles_other: "{{count}} 个文件",
  },
  jobTime: {
    secondsLeft: "还剩约 {{s}} 秒",
    minutesLeft: "还剩约 {{m}} 分钟",
    minutesSecondsLeft: "还剩约 {{m}} 分 {{s}} 秒",
    hoursLeft: "还剩约 {{h}} 小时",
    hoursMinutesLeft: "还剩约 {{h}} 小时 {{m}} 分钟",
    waitUnknown: "请稍候，处理几张照片后会估算等待时间。",
    waitQuick: "很快就好——不到约 3 分钟。伸个懒腰或喝口水吧。",
    waitDrink: "总共大约 3–10 分钟——正好喝杯饮料。",
    waitEpisode: "大概 10–50 分钟——够看一集电视剧。",
    waitMovie: "可能要约 50 分钟到两小时——够看一部电影。",
    waitOvernight: "可能需要好几个小时——小睡一会儿或让它通宵运行都合适。",
  },
  scan: {
    checking: "正在检查 {{done}}/{{total}} · 跳过未更改的文件",
  },
  time: {
    undatedGroup: "无日期",
  },
  scanSummary: {
    folderOutOfReach: "无法访问 {{path}}（已断开的驱动器，或已移动或删除的文件夹）；其中的项目会保留。",
  },
};
