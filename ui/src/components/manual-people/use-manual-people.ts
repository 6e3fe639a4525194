import { useCallback, useEffect, useRef, useState } from "react";
import { errorText } from "@/lib/error-text";
import { core } from "@/platform";
import type { ManualPersonLink } from "@/types/records";

export interface ManualPeople {
  links: ManualPersonLink[];
  busy: boolean;
  // The core's text of the last failed change, or null.
  error: string | null;
  add(name: string): Promise<boolean>;
  remove(personId: number): Promise<void>;
}

// The people linked to one item by hand, and adding and removing links. A failed load
// shows no links; answers for another item than the current one are dropped.
export function useManualPeople(mediaItemId: number, onUpdated: () => void): ManualPeople {
  const [links, setLinks] = useState<ManualPersonLink[]>([]);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const currentId = useRef(mediaItemId);

  const reload = useCallback(async (id: number) => {
    const answer = await core.mediaListManualPeople(id).catch(() => [] as ManualPersonLink[]);
    if (currentId.current === id) setLinks(answer);
  }, []);

  useEffect(() => {
    currentId.current = mediaItemId;
    setLinks([]);
    setError(null);
    void reload(mediaItemId);
  }, [mediaItemId, reload]);

  const change = useCallback(
    async (work: () => Promise<unknown>): Promise<boolean> => {
      const id = mediaItemId;
      setBusy(true);
      setError(null);
      try {
        await work();
        await reload(id);
        onUpdated();
        return true;
      } catch (failure) {
        if (currentId.current === id) setError(errorText(failure));
        return false;
      } finally {
        setBusy(false);
      }
    },
    [mediaItemId, reload, onUpdated],
  );

  const add = useCallback(
    (name: string) => {
      const trimmed = name.trim();
      if (trimmed === "" || busy) return Promise.resolve(false);
      return change(() => core.mediaAssignPersonByName(mediaItemId, trimmed));
    },
    [busy, change, mediaItemId],
  );

  const remove = useCallback(
    async (personId: number) => {
      await change(() => core.mediaRemovePersonLink(mediaItemId, personId));
    },
    [change, mediaItemId],
  );

  return { links, busy, error, add, remove };
}
