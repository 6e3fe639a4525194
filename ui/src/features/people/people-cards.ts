// The people wall's rules: which overview rows show for a search and a chip, family
// and friends, sorting, which card stays selected across reloads, and the counters.

import type { PeopleFigures, PersonSummary, TrombinoscopeRow } from "@/types/records";
import type { TFunction } from "@/lib/i18n/i18n";
import { compareText } from "@/lib/i18n/locale-format";

export type PeopleChip = "all" | "named" | "review" | "families" | "friends" | "otherSocial" | "recent";
export type PeopleSort = "recent" | "name" | "photos";
export type SocialCategory = "family" | "friends" | "other";

export const isNamed = (row: TrombinoscopeRow) => row.rowKind === "named";
export const isCluster = (row: TrombinoscopeRow) => row.rowKind === "unnamed_cluster";

// A card is the same card across reloads when its representative face and its faces
// are the same.
export function rowIdentity(row: TrombinoscopeRow): string {
  return `${row.representativeFaceId}|${row.faceInstanceIds.join(",")}`;
}

export function cardKey(row: TrombinoscopeRow): string {
  return `${row.rowKind}-${row.representativeFaceId}`;
}

// The stored category when it is one of the three, else null (automatic).
export function savedCategory(category: string | null | undefined): SocialCategory | null {
  const value = (category ?? "").trim().toLowerCase();
  return value === "family" || value === "friends" || value === "other" ? value : null;
}

const kFamilyWords = /\b(mum|mom|dad|mummy|mommy|daddy|mother|father|parent|grandma|grandpa|family)\b/u;

// The social group a named row falls in: its saved category, else "family" when its
// name holds a family word, else "friends". Clusters fall in none.
export function socialGroupOf(row: TrombinoscopeRow): SocialCategory | null {
  if (!isNamed(row)) return null;
  const saved = savedCategory(row.socialCategory);
  if (saved) return saved;
  return kFamilyWords.test((row.displayName ?? "").toLowerCase()) ? "family" : "friends";
}

export function matchesSearch(row: TrombinoscopeRow, search: string): boolean {
  const wanted = search.trim().toLowerCase();
  if (wanted === "") return true;
  if ((row.displayName ?? "").toLowerCase().includes(wanted)) return true;
  return isCluster(row) && "unnamed".includes(wanted);
}

export function matchesChip(row: TrombinoscopeRow, chip: PeopleChip): boolean {
  switch (chip) {
    case "named":
      return isNamed(row);
    case "review":
      return isCluster(row);
    case "families":
      return socialGroupOf(row) === "family";
    case "friends":
      return socialGroupOf(row) === "friends";
    case "otherSocial":
      return isCluster(row) || savedCategory(row.socialCategory) === "other";
    default:
      return true;
  }
}

export function sortRows(rows: TrombinoscopeRow[], sort: PeopleSort): TrombinoscopeRow[] {
  if (sort === "name") return [...rows].sort((a, b) => compareText(a.displayName ?? "", b.displayName ?? "", "base"));
  if (sort === "photos") return [...rows].sort((a, b) => b.faceCount - a.faceCount);
  return rows;
}

export function visibleRows(rows: TrombinoscopeRow[], view: { search: string; chip: PeopleChip; sort: PeopleSort }): TrombinoscopeRow[] {
  return sortRows(
    rows.filter((row) => matchesSearch(row, view.search) && matchesChip(row, view.chip)),
    view.sort,
  );
}

// The card selected after the shown list changed: the same card when it is still
// shown (its new row), else the first shown, else none.
export function keepSelection(shown: TrombinoscopeRow[], selected: TrombinoscopeRow | null): TrombinoscopeRow | null {
  if (selected) {
    const same = shown.find((row) => rowIdentity(row) === rowIdentity(selected));
    if (same) return same;
  }
  return shown[0] ?? null;
}

export interface PeopleCounters {
  found: number;
  named: number;
  unnamedGroups: number;
  // Items of the library that show a face; null until counted.
  photosWithFaces: number | null;
  // Faces nobody is named for, over the whole library (the groups' faces until
  // counted), and how many of them the groups hold: a face whose embedding cannot be
  // read waits in no group.
  facesToReview: number;
  facesGrouped: number;
  family: number;
  friends: number;
  other: number;
}

export function peopleCounters(rows: TrombinoscopeRow[], figures: PeopleFigures | null): PeopleCounters {
  const clusters = rows.filter(isCluster);
  const grouped = clusters.reduce((sum, row) => sum + row.faceCount, 0);
  return {
    found: rows.length,
    named: rows.filter(isNamed).length,
    unnamedGroups: clusters.length,
    photosWithFaces: figures?.photosWithFaces ?? null,
    facesToReview: Math.max(figures?.unnamedFaceCount ?? 0, grouped),
    facesGrouped: grouped,
    family: rows.filter((row) => socialGroupOf(row) === "family").length,
    friends: rows.filter((row) => socialGroupOf(row) === "friends").length,
    other: clusters.length + rows.filter((row) => isNamed(row) && savedCategory(row.socialCategory) === "other").length,
  };
}

// The "Photos" figure of a named person: the people list's count when it has the
// person, else the row's.
export function photoCount(row: TrombinoscopeRow, people: PersonSummary[]): number {
  const person = row.personId === null ? undefined : people.find((p) => p.id === row.personId);
  return person?.faceCount ?? row.faceCount;
}

// What a card counts, in words that say what: a person's photos, an unnamed group's
// faces (a group holds faces, several of them may come from one photo).
export function cardCount(t: TFunction, row: TrombinoscopeRow): string {
  return isNamed(row) ? t("people.photoCount", { count: row.faceCount }) : t("people.faceCount", { count: row.faceCount });
}
