import { useCallback, useMemo, useReducer } from "react";
import { errorText } from "@/lib/error-text";
import { useT } from "@/lib/i18n/i18n";
import { alertText, confirmText, core } from "@/platform";
import type { PeopleFigures, TrombinoscopeRow } from "@/types/records";
import { cardKey, isCluster, isNamed, keepSelection, peopleCounters, rowIdentity, visibleRows, type PeopleChip, type PeopleSort } from "../people-cards";
import { kPeopleViewStart, peopleViewReducer, type PeopleLayout } from "../people-view";
import type { CardActions } from "../components/person-card";

export interface PeopleCallbacks {
  onFilterByPerson: (personId: number) => void;
  // The named people changed.
  onBulkNamed: () => void;
  // The overview must be read again.
  onRefresh: () => void;
}

// The people screen's view of the overview's rows: what the wall shows, the card
// selected, the capsule and cover picker, and what each card's buttons do. Hiding a
// person and deleting an unnamed group ask first; a failure shows the core's text.
export function usePeopleView(rows: TrombinoscopeRow[], figures: PeopleFigures | null, callbacks: PeopleCallbacks) {
  const t = useT();
  const { onFilterByPerson, onBulkNamed, onRefresh } = callbacks;
  const [view, dispatch] = useReducer(peopleViewReducer, kPeopleViewStart);
  const { search, chip, sort, chosen, capsuleRow } = view;

  const shown = useMemo(() => visibleRows(rows, { search, chip, sort }), [rows, search, chip, sort]);
  const selected = keepSelection(shown, chosen);
  const counters = useMemo(() => peopleCounters(rows, figures), [rows, figures]);
  // An open capsule follows its card across reloads.
  const capsule = capsuleRow ? (rows.find((row) => rowIdentity(row) === rowIdentity(capsuleRow)) ?? capsuleRow) : null;
  const named = useMemo(() => rows.filter(isNamed), [rows]);

  const actions: CardActions = useMemo(
    () => ({
      select: (row) => dispatch({ type: "choose", row }),
      openCapsule: (row) => dispatch({ type: "openCapsule", row }),
      toggleMenu: (row) => dispatch({ type: "menu", key: row ? cardKey(row) : null }),
      seePhotos: onFilterByPerson,
      chooseCover: (personId) => dispatch({ type: "cover", personId }),
      hidePerson: async (row) => {
        if (row.personId === null || !(await confirmText(t("people.confirmHidePerson")))) return;
        try {
          await core.faceDeletePerson(row.personId);
          onBulkNamed();
          dispatch({ type: "choose", row: null });
        } catch (error) {
          void alertText(errorText(error));
        }
      },
      deleteGroup: async (row) => {
        if (row.faceInstanceIds.length === 0 || !(await confirmText(t("people.confirmDeleteUnnamedGroup")))) return;
        try {
          await core.faceDeleteUnnamedCluster(row.faceInstanceIds);
          onRefresh();
          dispatch({ type: "choose", row: null });
        } catch (error) {
          void alertText(errorText(error));
        }
      },
    }),
    [onFilterByPerson, onBulkNamed, onRefresh, t],
  );

  const reviewUnnamed = useCallback(() => dispatch({ type: "reviewUnnamed", cluster: rows.find(isCluster) }), [rows]);
  const selectPerson = useCallback(
    (personId: number) => {
      const row = rows.find((r) => isNamed(r) && r.personId === personId);
      if (row) dispatch({ type: "choose", row });
    },
    [rows],
  );

  // Stable, as the setters of state are.
  const setters = useMemo(
    () => ({
      setSearch: (search: string) => dispatch({ type: "search", search }),
      setChip: (chip: PeopleChip) => dispatch({ type: "chip", chip }),
      setSort: (sort: PeopleSort) => dispatch({ type: "sort", sort }),
      setLayout: (layout: PeopleLayout) => dispatch({ type: "layout", layout }),
      closeCapsule: () => dispatch({ type: "closeCapsule" }),
      closeCover: () => dispatch({ type: "cover", personId: null }),
    }),
    [],
  );

  return {
    view,
    shown,
    selected,
    counters,
    capsule,
    named,
    actions,
    reviewUnnamed,
    selectPerson,
    ...setters,
  };
}
