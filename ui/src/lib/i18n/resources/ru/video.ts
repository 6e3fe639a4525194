import type { ResourceTree } from "../../translate";

// The video player the viewer and the memory capsule share.

export const ruVideo: ResourceTree = {
  videoPlayer: {
    unplayable: "Это видео нельзя воспроизвести здесь: этот просмотр не может декодировать его изображение (телефоны часто снимают в HEVC).",
    openInPlayer: "Открыть в видеоплеере",
  },
};
