import type { ResourceTree } from "../../translate";

// The Swedish texts of what the screens say about themselves (filters, failures,
// undone runs, folders out of reach, data a figure leaves out).
export const svNotices: ResourceTree = {
  shellDialog: {
    ok: "OK",
    yes: "Ja",
    no: "Nej",
  },
};
