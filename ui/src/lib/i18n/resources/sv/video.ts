import type { ResourceTree } from "../../translate";

// The video player the viewer and the memory capsule share.

export const svVideo: ResourceTree = {
  videoPlayer: {
    unplayable: "Videon kan inte spelas upp här: den här vyn kan inte avkoda bilden (telefoner filmar ofta i HEVC).",
    openInPlayer: "Öppna i videospelaren",
  },
};
