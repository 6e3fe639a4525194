import type { ResourceTree } from "../../translate";

// The Dutch texts of what the screens say about themselves (filters, failures,
// undone runs, folders out of reach, data a figure leaves out).
export const nlNotices: ResourceTree = {
  shellDialog: {
    ok: "OK",
    yes: "Ja",
    no: "Nee",
  },
};
