import type { ResourceTree } from "../../translate";

// The video player the viewer and the memory capsule share.

export const koVideo: ResourceTree = {
  videoPlayer: {
    unplayable: "이 동영상은 여기에서 재생할 수 없습니다. 이 화면에서는 영상을 디코딩할 수 없습니다(휴대폰은 흔히 HEVC로 촬영합니다).",
    openInPlayer: "동영상 플레이어에서 열기",
  },
};
