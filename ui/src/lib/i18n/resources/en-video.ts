import type { ResourceTree } from "../translate";

// English texts of the video player the viewer and the memory capsule share.

export const enVideo: ResourceTree = {
  videoPlayer: {
    unplayable: "This video can’t be played here: this view can’t decode its pictures (phones often record in HEVC).",
    openInPlayer: "Open in video player",
  },
};
