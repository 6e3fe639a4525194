import type { ResourceTree } from "../../translate";

// Korean texts of face tagging in the viewer (and of naming in the people capsule).

export const lightboxFaces: ResourceTree = {
  faceTagging: "얼굴 태그",
  faceTaggingPhoto: "기기에서 얼굴을 감지하고 얼굴 상자를 클릭해 이름을 저장하면 이후 일치 확인에 사용됩니다.",
  faceTaggingVideo:
    "얼굴은 한 번에 한 프레임씩 감지합니다(일시 정지하거나 재생 위치를 옮기세요). 얼굴 상자를 클릭해 이름을 저장합니다. 나중에 등장하는 인물을 추가하려면 다른 시점에서 얼굴 감지를 다시 실행하세요. 새 얼굴은 기존 얼굴과 함께 유지됩니다.",
  videoFacePauseDetectHint:
    "일시 정지한 뒤(또는 현재 재생 위치에서) 얼굴 감지를 누르세요. 실행할 때마다 그 시점의 얼굴이 추가되므로 클립의 여러 장면에 등장하는 인물을 모두 태그할 수 있습니다.",
  detector: "감지 모델",
  recognizer: "인식 모델",
  ready: "준비됨",
  missing: "없음",
  detectFaces: "얼굴 감지",
  detectedMatched_other: "얼굴 {{count}}개를 감지했고 그중 {{matched}}개를 알려진 인물과 자동으로 연결했습니다.",
  detectedOnly_other: "얼굴 {{count}}개를 감지했습니다.",
  noFacesPhoto: "이 사진에서 감지된 얼굴이 없습니다.",
  noFacesVideo: "동영상의 대표 프레임에서 감지된 얼굴이 없습니다.",
  facesSection: "얼굴({{count}})",
  faceSlot: "얼굴 {{n}}",
  unnamed: "이름 없음",
  matchPct: "{{pct}}%",
  faceTitleNamed: "얼굴 {{n}}: {{name}}",
  faceTitleUnnamed: "얼굴 {{n}}(이름 없음)",
  nameThisPerson: "이 인물의 이름 지정",
  nameHint: "아래에서 기존 인물을 선택하거나 새 이름을 입력하세요. 일치 확인에는 같은 인물 ID가 계속 사용됩니다.",
  changeAssignmentTitle: "인물 지정 또는 변경",
  changeAssignmentHint: "이 얼굴은 이미 다른 인물과 연결되어 있습니다. 이름을 수정하거나 목록에서 선택하거나 아래에서 지정을 해제하세요.",
  namePlaceholder: "입력하거나 기존 인물 선택…",
  save: "저장",
  updateAssignment: "업데이트",
  faceTagSaved: "얼굴 태그를 저장했습니다.",
  clearAssigned: "지정한 이름 해제",
  removedName: "지정한 이름을 해제했습니다.",
  clickFacePhoto: "얼굴 상자나 목록의 행을 클릭해 태그하세요.",
  clickFaceVideo: "대표 프레임의 얼굴 상자나 목록의 행을 클릭해 태그하세요.",
};
