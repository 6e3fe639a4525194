import type { ResourceTree } from "../../translate";

// The video player the viewer and the memory capsule share.

export const arVideo: ResourceTree = {
  videoPlayer: {
    unplayable: "لا يمكن تشغيل هذا الفيديو هنا: لا يستطيع هذا العرض فك ترميز صوره (كثيرًا ما تسجّل الهواتف بتنسيق HEVC).",
    openInPlayer: "فتح في مشغّل الفيديو",
  },
};
