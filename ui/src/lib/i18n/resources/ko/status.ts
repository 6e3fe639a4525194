import type { ResourceTree } from "../../translate";

// The statuses and refusals the core names by a code, keyed by that code.

export const koStatus: ResourceTree = {
  coreStatus: {
    library_empty: "라이브러리가 비어 있어 보강할 항목이 없습니다.",
    loading_face_models_other: "{{count}}개 항목 대기 중 - 얼굴 모델을 불러오는 중…",
    face_models_ready: "얼굴 모델이 준비되었습니다.",
    started_full: "라이브러리를 처리하는 중(항목별 얼굴, 태그, 장소)…",
    started_places: "GPS에서 도시와 국가 이름을 추가하는 중…",
    started_people: "각 사진에서 얼굴을 찾는 중…",
    started_scenes: "장면과 순간을 설명하는 중…",
    places_offline: "설정에서 온라인 장소 조회가 꺼져 있어 이미 알고 있는 장소 이름만 사용합니다.",
    loading_scene_model: "장면 AI를 불러오는 중(처음에는 1분 정도 걸릴 수 있음)…",
    matching_faces: "이름 없는 얼굴을 알려진 인물과 맞추는 중…",
    scan_running: "이미 스캔이 진행 중입니다. 끝날 때까지 기다려 주세요.",
    enrichment_running: "라이브러리 보강이 진행 중입니다. 끝날 때까지 기다려 주세요.",
    people_off: "인물을 찾으려면 설정에서 로컬 사진 스캔과 얼굴 그룹화를 켜세요.",
    scenes_off: "설정에서 로컬 사진 스캔과 장면 라벨을 켜세요.",
    catalogue_busy: "카탈로그가 다른 작업으로 사용 중입니다. 잠시 후 다시 시도하세요.",
    busy_nothing_moved: "아무것도 옮기지 않았습니다. 카탈로그가 다른 작업으로 사용 중입니다. 잠시 후 다시 시도하세요.",
  },
};
