// The library's own work on items: capture kinds, user tags and scene labels, for the
// details panel and for batches of selected items. Each runs its commands and then
// hands the result to the shell through the callbacks it was given.

import { errorText } from "@/lib/error-text";
import { alertText, core } from "@/platform";
import type { MediaItem } from "@/types/records";

export interface LibraryShell {
  reload(): Promise<void>;
  updateItem(item: MediaItem): Promise<void>;
  reloadUserTags(): Promise<void>;
}

const ignore = () => undefined;

// The details panel's calls: their failures are not shown (scene labels apart) and the
// list keeps its state.
export async function changeCaptureKind(shell: LibraryShell, mediaId: number, kind: string): Promise<void> {
  try {
    await shell.updateItem(await core.setMediaCaptureKind(mediaId, kind));
  } catch {
    // The kind stays as it was.
  }
}

export async function addTag(shell: LibraryShell, mediaId: number, value: string): Promise<boolean> {
  const tag = value.trim();
  if (tag === "") return false;
  try {
    await core.addUserTag(mediaId, tag);
  } catch {
    return false;
  }
  await shell.reloadUserTags().catch(ignore);
  await shell.reload().catch(ignore);
  return true;
}

export async function removeTag(shell: LibraryShell, rowId: number): Promise<void> {
  try {
    await core.removeUserTag(rowId);
  } catch {
    return;
  }
  await shell.reloadUserTags().catch(ignore);
  await shell.reload().catch(ignore);
}

// Labels one item's scenes; resolves to why that failed (say, the image-text model is
// not there), or null. The failure is the one the user asked for, so it is told.
export async function labelScenes(shell: LibraryShell, mediaId: number): Promise<string | null> {
  try {
    await core.runAiHeuristicOne(mediaId);
  } catch (error) {
    return errorText(error);
  }
  await shell.reload().catch(ignore);
  return null;
}

// A batch tag is one command, all or nothing: a failure is shown and no item keeps
// the tag. The tags are loaded again either way, so that the details panel of a
// selected item shows the tag it just got.
export async function tagSelection(shell: LibraryShell, ids: number[], value: string): Promise<boolean> {
  const tag = value.trim();
  if (tag === "") return false;
  try {
    await core.addUserTagToItems(ids, tag);
  } catch (error) {
    void alertText(errorText(error));
    return false;
  } finally {
    await shell.reloadUserTags().catch(ignore);
    await shell.reload().catch(ignore);
  }
  return true;
}

export async function setSelectionKind(shell: LibraryShell, ids: number[], kind: string): Promise<boolean> {
  try {
    for (const id of ids) await shell.updateItem(await core.setMediaCaptureKind(id, kind));
  } catch (error) {
    void alertText(errorText(error));
    await shell.reload().catch(ignore);
    return false;
  }
  await shell.reload().catch(ignore);
  return true;
}
