import type { ResourceTree } from "../../translate";

// The statuses and refusals the core names by a code, keyed by that code.

export const zhHansStatus: ResourceTree = {
  coreStatus: {
    library_empty: "图库为空，没有可补充的内容。",
    loading_face_models_other: "已排队 {{count}} 项 - 正在加载人脸模型…",
    face_models_ready: "人脸模型已就绪。",
    started_full: "正在处理你的图库（逐项识别人脸、标签和地点）…",
    started_places: "正在根据 GPS 添加城市和国家名称…",
    started_people: "正在查找每张照片中的人脸…",
    started_scenes: "正在描述场景和时刻…",
    places_offline: "设置中已关闭在线地点查询，只使用已知的地点名称。",
    loading_scene_model: "正在加载场景 AI（首次运行可能需要一分钟）…",
    matching_faces: "正在将未命名的人脸与已知人物匹配…",
    scan_running: "扫描已在进行中，请等待其完成。",
    enrichment_running: "正在补充图库信息，请等待其完成。",
    people_off: "要查找人物，请在设置中开启本地照片扫描和人脸分组。",
    scenes_off: "请在设置中开启本地照片扫描和场景标签。",
    catalogue_busy: "目录正被其他任务占用。请稍后再试。",
    busy_nothing_moved: "未移动任何文件：目录正被其他任务占用。请稍后再试。",
  },
};
