import type { ResourceTree } from "../../translate";

// The video player the viewer and the memory capsule share.

export const esVideo: ResourceTree = {
  videoPlayer: {
    unplayable: "Este vídeo no se puede reproducir aquí: esta vista no puede decodificar sus imágenes (los móviles suelen grabar en HEVC).",
    openInPlayer: "Abrir en el reproductor de vídeo",
  },
};
