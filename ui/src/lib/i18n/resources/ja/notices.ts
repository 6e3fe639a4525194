import type { ResourceTree } from "../../translate";

// The Japanese texts of what the screens say about themselves (filters, failures,
// undone runs, folders out of reach, data a figure leaves out).
export const jaNotices: ResourceTree = {
  shellDialog: {
    ok: "閉じる",
    yes: "はい",
    no: "いいえ",
  },
  calendar: {
    filterApplies: "ライブラリのフィルターを適用中: {{filter}}",
    showWholeLibrary: "ライブラリ全体を表示",
    undatedLeftOut_other: "{{count}} 件はメタデータに撮影日がないため、カレンダーに表示されません。",
    undatedByFileDate_other: "メタデータに撮影日がない {{count}} 件は、ファイルの日付で表示されます。",
  },
  activityFeed: {
    titleExportUndone: "書き出しを取り消しました",
    titleMoveUndone: "移動を取り消しました",
    titleCleanupUndone: "整理を取り消しました",
    detailExportUndone_other: "コピー {{count}} 件を削除しました · 元のファイルは変更なし",
    detailMoveUndone_other: "{{count}} 件のファイルを元に戻しました",
    detailCleanupUndone_other: "{{count}} 件のファイルをアーカイブから戻しました",
  },
  activityScreen: {
    metricCopiedSubUndone: "書き出しは取り消し済み",
    metricArchivedSubUndone: "アーカイブは取り消し済み",
  },
  home: {
    reviewDupesNoneBody: "今は確認する重複はありません。スキャンのたびに Sorvi が改めて調べます。",
    openCleanup: "整理を開く",
    healthNothingYet: "まだ確認するものはありません",
  },
  scanSummary: {
    folderOutOfReach: "{{path}} にアクセスできませんでした（外されたドライブ、または移動・削除されたフォルダー）。項目はそのまま残します。",
  },
};
