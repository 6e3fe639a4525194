import type { ResourceTree } from "../../translate";

// The Polish texts of what the screens say about themselves (filters, failures,
// undone runs, folders out of reach, data a figure leaves out).
export const plNotices: ResourceTree = {
  shellDialog: {
    ok: "OK",
    yes: "Tak",
    no: "Nie",
  },
};
