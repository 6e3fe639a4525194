import type { ResourceTree } from "../../translate";

// The video player the viewer and the memory capsule share.

export const nlVideo: ResourceTree = {
  videoPlayer: {
    unplayable: "Deze video kan hier niet worden afgespeeld: deze weergave kan de beelden niet decoderen (telefoons filmen vaak in HEVC).",
    openInPlayer: "Openen in videospeler",
  },
};
