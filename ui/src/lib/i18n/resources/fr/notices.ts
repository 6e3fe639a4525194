import type { ResourceTree } from "../../translate";

// The French texts of what the screens say about themselves (filters, failures,
// undone runs, folders out of reach, data a figure leaves out).
export const frNotices: ResourceTree = {
  shellDialog: {
    ok: "OK",
    yes: "Oui",
    no: "Non",
  },
};
