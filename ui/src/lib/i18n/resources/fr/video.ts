import type { ResourceTree } from "../../translate";

// The video player the viewer and the memory capsule share.

export const frVideo: ResourceTree = {
  videoPlayer: {
    unplayable: "Cette vidéo ne peut pas être lue ici : cette vue ne sait pas décoder ses images (les téléphones filment souvent en HEVC).",
    openInPlayer: "Ouvrir dans le lecteur vidéo",
  },
};
