import { useCallback, useMemo, useState } from "react";
import { pinId, type PlacePin } from "@/lib/place-pins";
import type { SelectOptions } from "../map-view-props";

// What the user opened of the selected place in the memory capsule: a month, an item,
// or the whole place when both are null.
export interface CapsuleChoice {
  // The pin the choice was made for; another pin clears it.
  pinId: string;
  bucketId: string | null;
  itemId: number | null;
}

export interface PlaceSelection {
  // The chosen pin while it shows, else the first pin shown.
  selected: PlacePin | null;
  selectedId: string | null;
  // The capsule choice made for the selected pin.
  choice: CapsuleChoice | null;
  capsuleOpen: boolean;
  // Stable: the map views keep it across renders.
  selectPin: (id: string, options?: SelectOptions) => void;
  openCapsule: (bucketId: string | null, itemId: number | null) => void;
  closeCapsule: () => void;
}

// The explorer's selected place among the pins shown, and the memory capsule over it.
// A choice on the map itself opens the capsule; a pick from search, chance or a date
// only moves the selection.
export function usePlaceSelection(shown: PlacePin[]): PlaceSelection {
  const [chosenPinId, setChosenPinId] = useState<string | null>(null);
  const [chosenCapsule, setChosenCapsule] = useState<CapsuleChoice | null>(null);
  const [capsuleOpen, setCapsuleOpen] = useState(false);
  const selected = useMemo(() => shown.find((pin) => pinId(pin) === chosenPinId) ?? shown[0] ?? null, [shown, chosenPinId]);
  const selectedId = selected ? pinId(selected) : null;
  const choice = chosenCapsule !== null && chosenCapsule.pinId === selectedId ? chosenCapsule : null;

  const selectPin = useCallback((id: string, options?: SelectOptions) => {
    setChosenPinId(id);
    if (options?.immersive) setCapsuleOpen(true);
  }, []);
  const openCapsule = (bucketId: string | null, itemId: number | null) => {
    if (selectedId === null) return;
    setChosenCapsule({ pinId: selectedId, bucketId, itemId });
    setCapsuleOpen(true);
  };
  return { selected, selectedId, choice, capsuleOpen, selectPin, openCapsule, closeCapsule: () => setCapsuleOpen(false) };
}
