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
  placesExplorer: {
    pinnedPlace: "ピン留めした場所",
  },
  memoriesScreen: {
    typePlace: "場所",
    typeMoment: "モーメント",
    typeTrip: "旅行",
    typeEvent: "イベント",
    typeMemory: "思い出",
    eventScore: "{{items}} · スコア {{score}}",
  },
  settings: {
    themeLight: "ライト",
    quickLibraryFiles_other: "{{count}} 件のファイル",
  },
  jobTime: {
    secondsLeft: "残り約 {{s}} 秒",
    minutesLeft: "残り約 {{m}} 分",
    minutesSecondsLeft: "残り約 {{m}} 分 {{s}} 秒",
    hoursLeft: "残り約 {{h}} 時間",
    hoursMinutesLeft: "残り約 {{h}} 時間 {{m}} 分",
    waitUnknown: "少々お待ちください。数枚処理したら待ち時間を見積もります。",
    waitQuick: "すぐ終わります（約 3 分以内）。ストレッチや水分補給をどうぞ。",
    waitDrink: "全体でおよそ 3〜10 分。飲み物をどうぞ。",
    waitEpisode: "おそらく 10〜50 分。ドラマ 1 話ぶんです。",
    waitMovie: "約 50 分〜2 時間ほど。映画 1 本ぶんです。",
    waitOvernight: "何時間もかかるかもしれません。昼寝するか、一晩かけて実行するのがよいでしょう。",
  },
  scan: {
    checking: "確認中 {{done}}/{{total}} · 変更のないファイルはスキップします",
  },
  time: {
    undatedGroup: "日付なし",
  },
  scanSummary: {
    folderOutOfReach: "{{path}} にアクセスできませんでした（外されたドライブ、または移動・削除されたフォルダー）。項目はそのまま残します。",
  },
};
