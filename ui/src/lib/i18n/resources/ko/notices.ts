import type { ResourceTree } from "../../translate";

// The Korean texts of what the screens say about themselves (filters, failures,
// undone runs, folders out of reach, data a figure leaves out).
export const koNotices: ResourceTree = {
  shellDialog: {
    ok: "확인",
    yes: "예",
    no: "아니요",
  },
};
