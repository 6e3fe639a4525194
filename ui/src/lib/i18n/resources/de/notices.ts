import type { ResourceTree } from "../../translate";

// The German texts of what the screens say about themselves (filters, failures,
// undone runs, folders out of reach, data a figure leaves out).
export const deNotices: ResourceTree = {
  shellDialog: {
    ok: "OK",
    yes: "Ja",
    no: "Nein",
  },
};
