import type { ResourceTree } from "../../translate";

// The Polish texts of what the screens say about themselves (filters, failures,
// undone runs, folders out of reach, data a figure leaves out).
export const plNotices: ResourceTree = {
  shellDialog: {
    ok: "OK",
    yes: "Tak",
    no: "Nie",
  },
  calendar: {
    filterApplies: "Działa filtr biblioteki: {{filter}}",
    showWholeLibrary: "Pokaż całą bibliotekę",
    undatedLeftOut_one: "{{count}} element nie ma daty wykonania w metadanych i nie ma go w kalendarzu.",
    undatedLeftOut_few: "{{count}} elementy nie mają daty wykonania w metadanych i nie ma ich w kalendarzu.",
    undatedLeftOut_many: "{{count}} elementów nie ma daty wykonania w metadanych i nie ma ich w kalendarzu.",
    undatedLeftOut_other: "{{count}} elementu nie ma daty wykonania w metadanych i nie ma go w kalendarzu.",
    undatedByFileDate_one: "{{count}} element bez daty wykonania w metadanych jest umieszczony według daty pliku.",
    undatedByFileDate_few: "{{count}} elementy bez daty wykonania w metadanych są umieszczone według daty pliku.",
    undatedByFileDate_many: "{{count}} elementów bez daty wykonania w metadanych jest umieszczonych według daty pliku.",
    undatedByFileDate_other: "{{count}} elementu bez daty wykonania w metadanych umieszczono według daty pliku.",
  },
};
