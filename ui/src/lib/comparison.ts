// Which two items of a duplicate group the side-by-side comparison shows, and which
// keeper it starts from.

import type { DuplicateGroup, MediaItem } from "@/types/records";

export interface Comparison {
  left: MediaItem;
  right: MediaItem;
  suggestedKeeperId: number | null;
  initialKeeperId: number;
}

// The group's best item, else its first (of a whole group or its outline).
export function suggestedKeeper(group: { bestId: number | null; items: readonly { id: number }[] }): number | null {
  return group.bestId ?? group.items[0]?.id ?? null;
}

// Left: the chosen keeper (else the suggested one) when it is in the group, else the
// first item; right: the first other item. Null for a group of fewer than two.
export function comparisonOf(group: DuplicateGroup, chosenKeeper: number | undefined): Comparison | null {
  if (group.items.length < 2) return null;
  const suggested = suggestedKeeper(group);
  const keeper = chosenKeeper ?? suggested;
  const left = group.items.find((item) => item.id === keeper) ?? group.items[0];
  const right = group.items.find((item) => item.id !== left.id) ?? group.items[1];
  return { left, right, suggestedKeeperId: suggested, initialKeeperId: chosenKeeper ?? suggested ?? left.id };
}
