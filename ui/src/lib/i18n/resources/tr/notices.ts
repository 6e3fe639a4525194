import type { ResourceTree } from "../../translate";

// The Turkish texts of what the screens say about themselves (filters, failures,
// undone runs, folders out of reach, data a figure leaves out).
export const trNotices: ResourceTree = {
  shellDialog: {
    ok: "Tamam",
    yes: "Evet",
    no: "Hayır",
  },
};
