import type { ResourceTree } from "../../translate";

// The video player the viewer and the memory capsule share.

export const jaVideo: ResourceTree = {
  videoPlayer: {
    unplayable: "この動画はここでは再生できません。この表示では映像をデコードできません（スマートフォンは HEVC で撮影することがよくあります）。",
    openInPlayer: "動画プレーヤーで開く",
  },
};
