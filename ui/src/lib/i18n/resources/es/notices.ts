import type { ResourceTree } from "../../translate";

// The Spanish texts of what the screens say about themselves (filters, failures,
// undone runs, folders out of reach, data a figure leaves out).
export const esNotices: ResourceTree = {
  shellDialog: {
    ok: "Aceptar",
    yes: "Sí",
    no: "No",
  },
};
