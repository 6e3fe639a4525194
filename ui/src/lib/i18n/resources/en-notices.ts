import type { ResourceTree } from "../translate";

// English texts of what the screens say about themselves: the filter a figure follows,
// failures and questions of the shell, undone runs, folders out of reach, data a
// figure leaves out.
export const enNotices: ResourceTree = {
  shellDialog: {
    ok: "OK",
    yes: "Yes",
    no: "No",
  },
};
