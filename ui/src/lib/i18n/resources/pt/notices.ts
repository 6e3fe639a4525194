import type { ResourceTree } from "../../translate";

// The Portuguese texts of what the screens say about themselves (filters, failures,
// undone runs, folders out of reach, data a figure leaves out).
export const ptNotices: ResourceTree = {
  shellDialog: {
    ok: "OK",
    yes: "Sim",
    no: "Não",
  },
};
