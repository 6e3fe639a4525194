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
  placesExplorer: {
    pinnedPlace: "표시된 장소",
  },
  memoriesScreen: {
    typePlace: "장소",
    typeMoment: "순간",
    typeTrip: "여행",
    typeEvent: "이벤트",
    typeMemory: "추억",
    eventScore: "{{items}} · 점수 {{score}}",
  },
  settings: {
    themeLight: "라이트",
    quickLibraryFiles_other: "파일 {{count}}개",
  },
  jobTime: {
    secondsLeft: "약 {{s}}초 남음",
    minutesLeft: "약 {{m}}분 남음",
    minutesSecondsLeft: "약 {{m}}분 {{s}}초 남음",
    hoursLeft: "약 {{h}}시간 남음",
    hoursMinutesLeft: "약 {{h}}시간 {{m}}분 남음",
    waitUnknown: "잠시만요. 사진 몇 장을 처리한 뒤 남은 시간을 가늠해 드릴게요.",
    waitQuick: "금방 끝나요. 약 3분 이내입니다. 스트레칭하거나 물 한 잔 하세요.",
    waitDrink: "전체 약 3~10분. 음료 한 잔 하기 좋아요.",
    waitEpisode: "아마 10~50분. 드라마 한 편 볼 시간이에요.",
    waitMovie: "약 50분에서 두어 시간. 영화 한 편 볼 시간이에요.",
    waitOvernight: "여러 시간이 걸릴 수 있어요. 낮잠을 자거나 밤새 실행해 두는 것이 좋아요.",
  },
  scan: {
    checking: "확인 중 {{done}}/{{total}} · 바뀌지 않은 파일은 건너뜁니다",
  },
  time: {
    undatedGroup: "날짜 없음",
  },
  scanSummary: {
    folderOutOfReach: "{{path}}에 접근할 수 없습니다(분리된 드라이브이거나 이동 또는 삭제된 폴더). 항목은 그대로 유지됩니다.",
  },
};
