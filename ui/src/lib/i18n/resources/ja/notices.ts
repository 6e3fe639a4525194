import type { ResourceTree } from "../../translate";

// The Japanese texts of what the screens say about themselves (filters, failures,
// undone runs, folders out of reach, data a figure leaves out).
export const jaNotices: ResourceTree = {
  shellDialog: {
    ok: "閉じる",
    yes: "はい",
    no: "いいえ",
  },
};
