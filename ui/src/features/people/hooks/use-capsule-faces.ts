import { useCallback, useEffect, useRef, useState } from "react";
import { core } from "@/platform";
import type { FaceRecord, MediaItem, TrombinoscopeRow } from "@/types/records";

export interface CapsuleFaces {
  faces: FaceRecord[];
  loading: boolean;
  // The person's newest media (named rows only).
  media: MediaItem[] | null;
  reload: () => Promise<void>;
}

async function facesOf(row: TrombinoscopeRow): Promise<FaceRecord[]> {
  if (row.rowKind === "named" && row.personId !== null) return core.faceListForPerson(row.personId, 500);
  if (row.faceInstanceIds.length === 0) return [];
  const faces = await core.faceListByIds(row.faceInstanceIds);
  return faces.filter((face) => face.personId === null);
}

// The faces of the card a people capsule shows (a named person's, or a cluster's
// faces that nobody has named since), and a named person's 48 newest media.
export function useCapsuleFaces(row: TrombinoscopeRow): CapsuleFaces {
  const [faces, setFaces] = useState<FaceRecord[]>([]);
  const [loading, setLoading] = useState(true);
  const [media, setMedia] = useState<MediaItem[] | null>(null);
  const rowRef = useRef(row);
  rowRef.current = row;
  const alive = useRef(true);

  const reload = useCallback(async () => {
    setLoading(true);
    const answer = await facesOf(rowRef.current).catch(() => [] as FaceRecord[]);
    if (!alive.current) return;
    setFaces(answer);
    setLoading(false);
  }, []);

  const identity = `${row.representativeFaceId}|${row.faceInstanceIds.join(",")}`;
  useEffect(() => {
    alive.current = true;
    void reload();
    return () => {
      alive.current = false;
    };
  }, [identity, reload]);

  const personId = row.rowKind === "named" ? row.personId : null;
  useEffect(() => {
    setMedia(null);
    if (personId === null) return;
    let current = true;
    core
      .getMediaFiltered({ offset: 0, limit: 48, sortBy: "captured_at", ascending: false, filter: { personId } })
      .then((items) => current && setMedia(items))
      .catch(() => current && setMedia([]));
    return () => {
      current = false;
    };
  }, [personId]);

  return { faces, loading, media, reload };
}
