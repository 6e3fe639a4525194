import type { ResourceTree } from "../../translate";

// The video player the viewer and the memory capsule share.

export const itVideo: ResourceTree = {
  videoPlayer: {
    unplayable: "Questo video non può essere riprodotto qui: questa vista non riesce a decodificarne le immagini (i telefoni registrano spesso in HEVC).",
    openInPlayer: "Apri nel lettore video",
  },
};
