import type { ResourceTree } from "../../translate";

// Japanese texts of face tagging in the viewer (and of naming in the people capsule).

export const lightboxFaces: ResourceTree = {
  faceTagging: "顔のタグ付け",
  faceTaggingPhoto: "このデバイス上で顔を検出し、顔の枠をクリックして名前を保存すると、今後の照合に使われます。",
  faceTaggingVideo:
    "顔は一度に1フレームずつ検出します（一時停止するか再生位置を移動してください）。顔の枠をクリックして名前を保存します。後から登場する人物を追加するには、別の時点で再度「顔を検出」を実行してください。新しい顔はこれまでの顔と一緒に保持されます。",
  videoFacePauseDetectHint:
    "一時停止して（または現在の再生位置のまま）「顔を検出」をタップします。実行するたびにその時点の顔が追加されるので、クリップのさまざまな場面に登場する人物をすべてタグ付けできます。",
  detector: "検出モデル",
  recognizer: "認識モデル",
  ready: "準備完了",
  missing: "未導入",
  detectFaces: "顔を検出",
  detectedMatched_other: "{{count}}件の顔を検出し、{{matched}}件を既知の人物に自動で照合しました。",
  detectedOnly_other: "{{count}}件の顔を検出しました。",
  noFacesPhoto: "この写真では顔が検出されませんでした。",
  noFacesVideo: "動画の代表フレームでは顔が検出されませんでした。",
  facesSection: "顔（{{count}}）",
  faceSlot: "顔 {{n}}",
  unnamed: "名前なし",
  matchPct: "{{pct}}%",
  faceTitleNamed: "顔 {{n}}：{{name}}",
  faceTitleUnnamed: "顔 {{n}}（名前なし）",
  nameThisPerson: "この人物に名前を付ける",
  nameHint: "下の一覧から既存の人物を選ぶか、新しい名前を入力してください。照合には同じ人物 ID が引き続き使われます。",
  changeAssignmentTitle: "人物を割り当て・変更",
  changeAssignmentHint: "この顔はすでに人物に紐付いています。名前を編集するか、一覧から選ぶか、下で解除してください。",
  namePlaceholder: "入力または既存から選択…",
  save: "保存",
  updateAssignment: "更新",
  faceTagSaved: "顔のタグを保存しました。",
  clearAssigned: "割り当てた名前を解除",
  removedName: "割り当てた名前を解除しました。",
  clickFacePhoto: "顔の枠か一覧の行をクリックしてタグ付けします。",
  clickFaceVideo: "代表フレーム上の顔の枠か一覧の行をクリックしてタグ付けします。",
};
