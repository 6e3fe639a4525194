import type { ResourceTree } from "../../translate";

// The video player the viewer and the memory capsule share.

export const zhHansVideo: ResourceTree = {
  videoPlayer: {
    unplayable: "此视频无法在这里播放：此视图无法解码其画面（手机常用 HEVC 录制）。",
    openInPlayer: "在视频播放器中打开",
  },
};
