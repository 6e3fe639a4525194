import type { ResourceTree } from "../../translate";

// The Korean texts of what the screens say about themselves (filters, failures,
// undone runs, folders out of reach, data a figure leaves out).
export const koNotices: ResourceTree = {
  shellDialog: {
    ok: "확인",
    yes: "예",
    no: "아니요",
  },
  calendar: {
    filterApplies: "라이브러리 필터 적용 중: {{filter}}",
    showWholeLibrary: "전체 라이브러리 보기",
    undatedLeftOut_other: "{{count}}개 항목은 메타데이터에 촬영 날짜가 없어 캘린더에 표시되지 않습니다.",
    undatedByFileDate_other: "메타데이터에 촬영 날짜가 없는 {{count}}개 항목은 파일 날짜에 표시됩니다.",
  },
  activityFeed: {
    titleExportUndone: "내보내기 실행 취소됨",
    titleMoveUndone: "이동 실행 취소됨",
    titleCleanupUndone: "정리 실행 취소됨",
    detailExportUndone_other: "사본 {{count}}개를 다시 삭제함 · 원본은 그대로",
    detailMoveUndone_other: "파일 {{count}}개를 원래 위치로 되돌림",
    detailCleanupUndone_other: "보관함에서 파일 {{count}}개를 되돌림",
  },
  activityScreen: {
    metricCopiedSubUndone: "내보내기 실행 취소됨",
    metricArchivedSubUndone: "보관 실행 취소됨",
  },
  home: {
    reviewDupesNoneBody: "지금은 검토할 중복 항목이 없습니다. Sorvi가 스캔할 때마다 다시 찾습니다.",
    openCleanup: "정리 열기",
    healthNothingYet: "아직 확인할 항목이 없습니다",
  },
  scanSummary: {
    folderOutOfReach: "{{path}}에 접근할 수 없습니다(분리된 드라이브이거나 이동 또는 삭제된 폴더). 항목은 그대로 유지됩니다.",
  },
};
