import { useCallback, useEffect, useRef, useState } from "react";
import { errorText } from "@/lib/error-text";
import { t } from "@/lib/i18n/i18n";
import { assetUrl, core } from "@/platform";
import type { FaceModelsStatus, FaceRecord, MediaItem } from "@/types/records";
import { detectionFrameSecs } from "../face-figures";

export interface FaceTagging {
  faces: FaceRecord[];
  selected: FaceRecord | null;
  name: string;
  setName: (name: string) => void;
  // The video time whose faces are drawn, once one is chosen.
  frameSecs: number | null;
  // A frame picture made by face work or by choosing a face, shown as the video's
  // representative frame.
  frameUrl: string | null;
  status: string | null;
  busy: boolean;
  detect: (video: HTMLVideoElement | null) => Promise<void>;
  select: (face: FaceRecord) => void;
  save: () => Promise<void>;
  clear: () => Promise<void>;
}

interface ItemState {
  id: number;
  faces: FaceRecord[];
  selectedId: number | null;
  frameSecs: number | null;
  frameUrl: string | null;
  status: string | null;
}

const fresh = (id: number): ItemState => ({ id, faces: [], selectedId: null, frameSecs: null, frameUrl: null, status: null });

// The faces of the shown item and the work on them: detecting, choosing one, naming it
// and clearing its name. Everything starts over when the item changes, and answers
// that arrive for an item no longer shown are dropped.
export function useFaceTagging(item: MediaItem, onFacesUpdated: () => void, onModelsChecked: () => void): FaceTagging {
  const [state, setState] = useState<ItemState>(() => fresh(item.id));
  const [name, setName] = useState("");
  const [busy, setBusy] = useState(false);
  const shownId = useRef(item.id);

  // Writes a change only while its item is still the one shown.
  const update = useCallback((id: number, change: (s: ItemState) => Partial<ItemState>) => {
    if (shownId.current !== id) return;
    setState((before) => (before.id === id ? { ...before, ...change(before) } : before));
  }, []);

  const loadFaces = useCallback(
    async (id: number) => {
      const faces = await core.faceListForMedia(id).catch(() => [] as FaceRecord[]);
      update(id, (s) => ({ faces, selectedId: faces.some((f) => f.id === s.selectedId) ? s.selectedId : null }));
      return faces;
    },
    [update],
  );

  useEffect(() => {
    shownId.current = item.id;
    setState(fresh(item.id));
    setBusy(false);
    if (item.id >= 0) void loadFaces(item.id);
  }, [item.id, loadFaces]);

  const current = state.id === item.id ? state : fresh(item.id);
  const selected = current.faces.find((f) => f.id === current.selectedId) ?? null;

  // The name field follows the selected face whenever the selection or the faces change.
  const selectedName = selected?.personName ?? "";
  useEffect(() => {
    setName(selectedName);
  }, [selected?.id, selectedName, state.faces]);

  const setStatus = (id: number, status: string | null) => update(id, () => ({ status }));

  const detect = async (video: HTMLVideoElement | null) => {
    const id = item.id;
    const isVideo = item.mediaType === "video";
    setBusy(true);
    setStatus(id, null);
    try {
      await core.faceEnsureModels();
      onModelsChecked();
      const frameSecs = isVideo && video ? detectionFrameSecs(video.currentTime, item.durationSecs) : null;
      const result = await core.faceIndexMedia(id, frameSecs, isVideo);
      const frameUrl = assetUrl(result.framePreviewPath);
      update(id, (s) => ({
        frameUrl: frameUrl ?? s.frameUrl,
        frameSecs: typeof result.indexedFrameSecs === "number" && Number.isFinite(result.indexedFrameSecs) ? result.indexedFrameSecs : s.frameSecs,
      }));
      if (result.count > 0) {
        const matched = await core.faceMatchUnassigned(10000);
        await loadFaces(id);
        onFacesUpdated();
        setStatus(
          id,
          matched > 0 ? t("lightbox.detectedMatched", { count: result.count, matched }) : t("lightbox.detectedOnly", { count: result.count }),
        );
      } else {
        await loadFaces(id);
        onFacesUpdated();
        setStatus(id, isVideo ? t("lightbox.noFacesVideo") : t("lightbox.noFacesPhoto"));
      }
    } catch (error) {
      setStatus(id, errorText(error));
    } finally {
      if (shownId.current === id) setBusy(false);
    }
  };

  const select = (face: FaceRecord) => {
    const id = item.id;
    update(id, () => ({ selectedId: face.id }));
    // In the same render as the selection: the name field selects its text once the
    // face is chosen, and a name set later would replace that selection.
    setName(face.personName ?? "");
    const secs = face.sourceFrameSecs;
    if (item.mediaType !== "video" || typeof secs !== "number" || !Number.isFinite(secs)) return;
    update(id, () => ({ frameSecs: secs }));
    core
      .previewVideoFrameAtSecs(id, secs)
      .then((path) => {
        const url = assetUrl(path);
        if (url) update(id, () => ({ frameUrl: url }));
      })
      .catch(() => undefined); // the frame shown stays
  };

  const change = async (work: () => Promise<unknown>, done: string) => {
    const id = item.id;
    setBusy(true);
    try {
      await work();
      await loadFaces(id);
      onFacesUpdated();
      setStatus(id, done);
    } catch (error) {
      setStatus(id, errorText(error));
    } finally {
      if (shownId.current === id) setBusy(false);
    }
  };

  const save = async () => {
    const trimmed = name.trim();
    if (!selected || trimmed === "" || busy) return;
    await change(() => core.faceAssignName(selected.id, trimmed), t("lightbox.faceTagSaved"));
  };

  const clear = async () => {
    if (!selected || selected.personId === null) return;
    await change(() => core.faceClearAssignment(selected.id), t("lightbox.removedName"));
  };

  return {
    faces: current.faces,
    selected,
    name,
    setName,
    frameSecs: current.frameSecs,
    frameUrl: current.frameUrl,
    status: current.status,
    busy,
    detect,
    select,
    save,
    clear,
  };
}

// The face models' state, read when the viewer opens and after each detection; a
// failed read hides it.
export function useFaceModels(): { models: FaceModelsStatus | null; refresh: () => void } {
  const [models, setModels] = useState<FaceModelsStatus | null>(null);
  const alive = useRef(true);
  const refresh = useCallback(() => {
    void core
      .faceModelsStatus()
      .then((status) => alive.current && setModels(status))
      .catch(() => alive.current && setModels(null));
  }, []);
  useEffect(() => {
    alive.current = true;
    refresh();
    return () => {
      alive.current = false;
    };
  }, [refresh]);
  return { models, refresh };
}
