// Which item of a duplicate group is kept, and what leaving the others aside means:
// the bytes it frees and the files it moves. Favourites are never moved aside. The
// figures read a group's outline (duplicate-actions.ts) or the whole group alike.

import type { DuplicateGroup, DuplicateMember, MediaItem } from "@/types/records";
import { suggestedKeeper } from "./comparison";

export type KeeperMap = Record<string, number>;

// What the keepers and the figures read of a member.
export type GroupMember = Pick<DuplicateMember, "id"> & { fileSize?: number | null; isProtected?: boolean };

// A whole group or its outline.
export interface GroupOf<M extends GroupMember> {
  id: string;
  items: M[];
  bestId: number | null;
}

// The chosen keeper, else the group's suggestion.
export function keeperOf(group: GroupOf<GroupMember>, keepers: KeeperMap): number | null {
  return keepers[group.id] ?? suggestedKeeper(group);
}

// The keepers after an analysis. Group ids are new with every analysis, so a choice
// the user made is found again by its item: a group holding an item the user chose
// keeps it (the first such item in group order); every other group starts on its
// suggestion.
export function keepersAfterAnalysis(groups: GroupOf<GroupMember>[], manualKeeperIds: readonly number[]): KeeperMap {
  const manual = new Set(manualKeeperIds);
  const keepers: KeeperMap = {};
  for (const group of groups) {
    const chosen = group.items.find((item) => manual.has(item.id))?.id;
    const keeper = chosen ?? suggestedKeeper(group);
    if (keeper !== null) keepers[group.id] = keeper;
  }
  return keepers;
}

// The user's choices with one more: the group's other items stop being choices, so an
// item the user turned away from never comes back as the keeper of a later analysis.
export function withManualKeeper(manualKeeperIds: readonly number[], group: DuplicateGroup, keeperId: number): number[] {
  const others = new Set(group.items.map((item) => item.id));
  return [...manualKeeperIds.filter((id) => !others.has(id)), keeperId];
}

// Whether archiving the group's extras would move the item: favourites never move.
function movesWithExtras(item: GroupMember, keeperId: number | null): boolean {
  return item.id !== keeperId && !item.isProtected;
}

// The bytes the group's items other than its keeper take, favourites left out as they
// never move (a missing size counts 0).
export function recoverableBytes(group: DuplicateGroup, keeperId: number | null): number {
  return group.items.reduce((sum, item) => (movesWithExtras(item, keeperId) ? sum + (item.fileSize ?? 0) : sum), 0);
}

// Every group's members but its keeper, each item once however many groups (exact,
// similar, burst) it is in: an item kept in one group and a copy in another is a copy.
// Favourites are among them; they are counted, but never moved.
export function extraItemsOfGroups<M extends GroupMember>(groups: GroupOf<M>[], keepers: KeeperMap): M[] {
  const extras = new Map<number, M>();
  for (const group of groups) {
    const keeperId = keeperOf(group, keepers);
    for (const item of group.items) if (item.id !== keeperId) extras.set(item.id, item);
  }
  return [...extras.values()];
}

// The bytes that archiving every group's extras would free, each file counted once
// however many groups it is in, favourites left out.
export function recoverableBytesOfGroups(groups: GroupOf<GroupMember>[], keepers: KeeperMap): number {
  return extraItemsOfGroups(groups, keepers).reduce((sum, item) => (item.isProtected ? sum : sum + (item.fileSize ?? 0)), 0);
}

export interface Extras {
  // Items that move to the archive.
  archive: MediaItem[];
  // Favourites among the other items: they stay where they are.
  protectedKept: MediaItem[];
}

export function extrasOf(group: DuplicateGroup, keeperId: number | null): Extras {
  const others = group.items.filter((item) => item.id !== keeperId);
  return {
    archive: others.filter((item) => !item.isProtected),
    protectedKept: others.filter((item) => item.isProtected),
  };
}
