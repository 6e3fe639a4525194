// The activity screen's action: undoing a recorded file operation.

import { errorText } from "@/lib/error-text";
import { alertText, core } from "@/platform";
import { reloadMediaList } from "./media-list";
import { bumpLibraryVersion, patchShell, shell } from "./shell-store";

// Undoes one recorded file operation (the newest undoable one for null).
export async function undo(manifestId: string | null): Promise<void> {
  patchShell({ loading: true });
  try {
    await core.undoManifest(manifestId);
    bumpLibraryVersion();
    await reloadMediaList();
    patchShell({ manifests: await core.listOperationManifests(12) });
  } catch (error) {
    void alertText(errorText(error));
    // An undo that stopped part-way changed what the list shows.
    patchShell({ manifests: await core.listOperationManifests(12).catch(() => shell().manifests) });
  } finally {
    patchShell({ loading: false });
  }
}
