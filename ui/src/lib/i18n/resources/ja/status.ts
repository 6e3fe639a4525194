import type { ResourceTree } from "../../translate";

// The statuses and refusals the core names by a code, keyed by that code.

export const jaStatus: ResourceTree = {
  coreStatus: {
    library_empty: "ライブラリが空のため、補完するものはありません。",
    loading_face_models_other: "{{count}} 件を待機中 - 顔モデルを読み込んでいます…",
    face_models_ready: "顔モデルの準備ができました。",
    started_full: "ライブラリを処理しています（項目ごとの顔・タグ・場所）…",
    started_places: "GPS から都市名と国名を追加しています…",
    started_people: "各写真の顔を探しています…",
    started_scenes: "シーンとモーメントを記述しています…",
    places_offline: "設定でオンラインの場所検索がオフです。既に分かっている場所名だけを使います。",
    loading_scene_model: "シーン AI を読み込んでいます（初回は 1 分ほどかかることがあります）…",
    matching_faces: "名前のない顔を既知の人物と照合しています…",
    scan_running: "スキャンはすでに実行中です。終わるまでお待ちください。",
    enrichment_running: "ライブラリの補完を実行中です。終わるまでお待ちください。",
    people_off: "人物を探すには、設定でローカル写真スキャンと顔のグループ化をオンにしてください。",
    scenes_off: "設定でローカル写真スキャンとシーンラベルをオンにしてください。",
    catalogue_busy: "カタログは別の処理で使用中です。少し待ってからもう一度お試しください。",
    busy_nothing_moved: "何も移動していません。カタログは別の処理で使用中です。少し待ってからもう一度お試しください。",
  },
};
