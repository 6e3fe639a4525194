import type { ResourceTree } from "../../translate";

// The Arabic texts of what the screens say about themselves (filters, failures,
// undone runs, folders out of reach, data a figure leaves out).
export const arNotices: ResourceTree = {
  shellDialog: {
    ok: "حسنًا",
    yes: "نعم",
    no: "لا",
  },
};
