import type { ResourceTree } from "../../translate";

// The video player the viewer and the memory capsule share.

export const ptVideo: ResourceTree = {
  videoPlayer: {
    unplayable: "Este vídeo não pode ser reproduzido aqui: esta vista não consegue descodificar as imagens (os telemóveis gravam muitas vezes em HEVC).",
    openInPlayer: "Abrir no leitor de vídeo",
  },
};
