import { useEffect, useState } from "react";
import { core } from "@/platform";
import type { FaceRecord } from "@/types/records";

// The faces found in the selected item; a failed load counts as no faces, and an
// answer for an item no longer selected is dropped.
export function useItemFaces(mediaId: number | null): FaceRecord[] {
  const [faces, setFaces] = useState<{ id: number | null; list: FaceRecord[] }>({ id: null, list: [] });
  useEffect(() => {
    if (mediaId === null) return;
    let current = true;
    core
      .faceListForMedia(mediaId)
      .catch(() => [] as FaceRecord[])
      .then((list) => {
        if (current) setFaces({ id: mediaId, list });
      });
    return () => {
      current = false;
    };
  }, [mediaId]);
  return faces.id === mediaId ? faces.list : [];
}
