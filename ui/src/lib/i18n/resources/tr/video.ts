import type { ResourceTree } from "../../translate";

// The video player the viewer and the memory capsule share.

export const trVideo: ResourceTree = {
  videoPlayer: {
    unplayable: "Bu video burada oynatılamıyor: bu görünüm görüntüsünü çözemiyor (telefonlar sıklıkla HEVC ile kaydeder).",
    openInPlayer: "Video oynatıcıda aç",
  },
};
