import { useCallback, useEffect, useRef, useState } from "react";
import { core } from "@/platform";
import type { FaceRecord, ManualPersonLink, PersonSummary } from "@/types/records";

// The people list for the capsule's pickers: the one given, else loaded when the
// capsule opens (and again on reload()).
export function useCapsulePeople(given: PersonSummary[] | undefined): { people: PersonSummary[]; reload: () => void } {
  const [loaded, setLoaded] = useState<PersonSummary[]>([]);
  const alive = useRef(true);
  const reload = useCallback(() => {
    void core
      .faceListPeople()
      .catch(() => [] as PersonSummary[])
      .then((people) => {
        if (alive.current) setLoaded(people);
      });
  }, []);
  useEffect(() => {
    alive.current = true;
    if (!given) reload();
    return () => {
      alive.current = false;
    };
  }, [given, reload]);
  return { people: given ?? loaded, reload };
}

// The taxonomy's scene labels, loaded once the capsule opens; a failure offers none.
export function useTaxonomy(): string[] {
  const [labels, setLabels] = useState<string[]>([]);
  useEffect(() => {
    let current = true;
    void core
      .getSmartLabelTaxonomy()
      .catch(() => [] as string[])
      .then((answer) => {
        if (current) setLabels(answer);
      });
    return () => {
      current = false;
    };
  }, []);
  return labels;
}

export interface ItemPeople {
  faces: FaceRecord[];
  links: ManualPersonLink[];
  reload: () => Promise<void>;
}

// The faces and manual person links of the shown item, loaded together whenever it
// changes; a failure shows neither, and answers for another item are dropped.
export function useItemPeople(mediaId: number | null): ItemPeople {
  const [state, setState] = useState<{ id: number | null; faces: FaceRecord[]; links: ManualPersonLink[] }>({
    id: null,
    faces: [],
    links: [],
  });
  const currentId = useRef(mediaId);
  const load = useCallback(async (id: number | null) => {
    if (id === null) {
      setState({ id, faces: [], links: [] });
      return;
    }
    let answer: { faces: FaceRecord[]; links: ManualPersonLink[] };
    try {
      const [faces, links] = await Promise.all([core.faceListForMedia(id), core.mediaListManualPeople(id)]);
      answer = { faces, links };
    } catch {
      answer = { faces: [], links: [] };
    }
    if (currentId.current === id) setState({ id, ...answer });
  }, []);
  useEffect(() => {
    currentId.current = mediaId;
    void load(mediaId);
  }, [mediaId, load]);
  const reload = useCallback(() => load(currentId.current), [load]);
  const fresh = state.id === mediaId;
  return { faces: fresh ? state.faces : [], links: fresh ? state.links : [], reload };
}
