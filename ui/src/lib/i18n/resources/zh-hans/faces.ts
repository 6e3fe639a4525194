import type { ResourceTree } from "../../translate";

// Simplified Chinese texts of face tagging in the viewer (and of naming in the people capsule).

export const lightboxFaces: ResourceTree = {
  faceTagging: "人脸标记",
  faceTaggingPhoto: "在本机检测人脸，点击人脸框并保存名字，以便今后自动匹配。",
  faceTaggingVideo:
    "每次在一帧画面上检测人脸（请暂停或拖动进度）。点击人脸框并保存名字。要添加稍后出现的人物，请在其他时间点再次运行“检测人脸”，新检测到的人脸会与之前的一并保留。",
  videoFacePauseDetectHint:
    "暂停（或使用当前播放位置）后点按“检测人脸”。每次运行都会添加该时刻的人脸，这样视频不同片段中出现的人物都能被标记。",
  detector: "检测模型",
  recognizer: "识别模型",
  ready: "就绪",
  missing: "缺失",
  detectFaces: "检测人脸",
  detectedMatched_other: "检测到 {{count}} 张人脸，其中 {{matched}} 张已自动匹配到已知人物。",
  detectedOnly_other: "检测到 {{count}} 张人脸。",
  noFacesPhoto: "这张照片中未检测到人脸。",
  noFacesVideo: "视频的代表帧中未检测到人脸。",
  facesSection: "人脸（{{count}}）",
  faceSlot: "人脸 {{n}}",
  unnamed: "未命名",
  matchPct: "{{pct}}%",
  faceTitleNamed: "人脸 {{n}}：{{name}}",
  faceTitleUnnamed: "人脸 {{n}}（未命名）",
  nameThisPerson: "为此人命名",
  nameHint: "从下方选择已有人物或输入新名字；匹配时会继续使用同一个人物 ID。",
  changeAssignmentTitle: "指定或更改人物",
  changeAssignmentHint: "这张人脸已关联到某个人物。可以修改名字、从列表中选择，或在下方取消关联。",
  namePlaceholder: "输入或选择已有人物…",
  save: "保存",
  updateAssignment: "更新",
  faceTagSaved: "人脸标记已保存。",
  clearAssigned: "清除已指定的名字",
  removedName: "已清除指定的名字。",
  clickFacePhoto: "点击人脸框或列表中的某一行即可标记。",
  clickFaceVideo: "点击代表帧上的人脸框或列表中的某一行即可标记。",
};
