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
};
