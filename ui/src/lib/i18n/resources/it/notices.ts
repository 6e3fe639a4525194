import type { ResourceTree } from "../../translate";

// The Italian texts of what the screens say about themselves (filters, failures,
// undone runs, folders out of reach, data a figure leaves out).
export const itNotices: ResourceTree = {
  shellDialog: {
    ok: "OK",
    yes: "Sì",
    no: "No",
  },
};
