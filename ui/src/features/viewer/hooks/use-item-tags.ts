import { useCallback, useEffect, useRef, useState } from "react";
import { core } from "@/platform";

// The user tags of the shown item as [row id, value] pairs; a failed load shows none
// and an answer for another item is dropped.
export function useItemTags(mediaId: number): { tags: [number, string][]; reload: () => Promise<void> } {
  const [tags, setTags] = useState<[number, string][]>([]);
  const currentId = useRef(mediaId);
  const load = useCallback(async (id: number) => {
    const answer = await core.listUserTags(id).catch(() => [] as [number, string][]);
    if (currentId.current === id) setTags(answer);
  }, []);
  useEffect(() => {
    currentId.current = mediaId;
    setTags([]);
    void load(mediaId);
  }, [mediaId, load]);
  const reload = useCallback(() => load(currentId.current), [load]);
  return { tags, reload };
}
