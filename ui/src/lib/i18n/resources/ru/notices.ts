import type { ResourceTree } from "../../translate";

// The Russian texts of what the screens say about themselves (filters, failures,
// undone runs, folders out of reach, data a figure leaves out).
export const ruNotices: ResourceTree = {
  shellDialog: {
    ok: "ОК",
    yes: "Да",
    no: "Нет",
  },
};
