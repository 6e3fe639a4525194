import type { TrombinoscopeRow } from "@/types/records";
import type { PeopleChip, PeopleSort } from "./people-cards";

export type PeopleLayout = "grid" | "list";

// How the people screen is looked at: the wall's search, chip, order and layout, the
// card chosen, the capsule and cover picker open, and the card whose menu is open.
export interface PeopleView {
  search: string;
  chip: PeopleChip;
  sort: PeopleSort;
  layout: PeopleLayout;
  chosen: TrombinoscopeRow | null;
  capsuleRow: TrombinoscopeRow | null;
  // The person whose cover is being chosen.
  coverFor: number | null;
  menuKey: string | null;
}

export type PeopleViewAction =
  | { type: "search"; search: string }
  | { type: "chip"; chip: PeopleChip }
  | { type: "sort"; sort: PeopleSort }
  | { type: "layout"; layout: PeopleLayout }
  | { type: "choose"; row: TrombinoscopeRow | null }
  | { type: "openCapsule"; row: TrombinoscopeRow }
  | { type: "closeCapsule" }
  | { type: "menu"; key: string | null }
  | { type: "cover"; personId: number | null }
  // The review chip, with the capsule of the first unnamed group when there is one.
  | { type: "reviewUnnamed"; cluster: TrombinoscopeRow | undefined };

export const kPeopleViewStart: PeopleView = {
  search: "",
  chip: "all",
  sort: "recent",
  layout: "grid",
  chosen: null,
  capsuleRow: null,
  coverFor: null,
  menuKey: null,
};

export function peopleViewReducer(view: PeopleView, action: PeopleViewAction): PeopleView {
  switch (action.type) {
    case "search":
      return { ...view, search: action.search };
    case "chip":
      return { ...view, chip: action.chip };
    case "sort":
      return { ...view, sort: action.sort };
    case "layout":
      return { ...view, layout: action.layout };
    case "choose":
      return { ...view, chosen: action.row };
    case "openCapsule":
      return { ...view, chosen: action.row, capsuleRow: action.row };
    case "closeCapsule":
      return { ...view, capsuleRow: null };
    case "menu":
      return { ...view, menuKey: action.key };
    case "cover":
      return { ...view, coverFor: action.personId };
    case "reviewUnnamed":
      return action.cluster ? { ...view, chip: "review", chosen: action.cluster, capsuleRow: action.cluster } : { ...view, chip: "review" };
  }
}
