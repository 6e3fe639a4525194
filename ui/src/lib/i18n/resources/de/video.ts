import type { ResourceTree } from "../../translate";

// The video player the viewer and the memory capsule share.

export const deVideo: ResourceTree = {
  videoPlayer: {
    unplayable: "Dieses Video lässt sich hier nicht abspielen: Diese Ansicht kann seine Bilder nicht dekodieren (Handys filmen oft in HEVC).",
    openInPlayer: "Im Videoplayer öffnen",
  },
};
