import type { ResourceTree } from "../../translate";

// The Simplified Chinese texts of what the screens say about themselves (filters, failures,
// undone runs, folders out of reach, data a figure leaves out).
export const zhHansNotices: ResourceTree = {
  shellDialog: {
    ok: "确定",
    yes: "是",
    no: "否",
  },
};
