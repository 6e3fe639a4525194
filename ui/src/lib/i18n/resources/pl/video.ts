import type { ResourceTree } from "../../translate";

// The video player the viewer and the memory capsule share.

export const plVideo: ResourceTree = {
  videoPlayer: {
    unplayable: "Tego filmu nie da się tu odtworzyć: ten widok nie potrafi zdekodować jego obrazu (telefony często nagrywają w HEVC).",
    openInPlayer: "Otwórz w odtwarzaczu wideo",
  },
};
