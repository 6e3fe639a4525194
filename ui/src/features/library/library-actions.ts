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

// The most ids one batch call carries; each call is done whole or not at all.
export const kBatchChunk = 5000;

async function inChunks(ids: number[], run: (chunk: number[]) => Promise<unknown>): Promise<void> {
  for (let at = 0; at < ids.length; at += kBatchChunk) await run(ids.slice(at, at + kBatchChunk));
}

// Batches work on the whole selection, a selection of every item of a large view too,
// in chunks in selection order; the first failure stops them and is shown, and the
// chunks done before it stay done. The tags are loaded again either way, so that the
// details panel of a selected item shows the tag it just got.
export async function tagSelection(shell: LibraryShell, ids: number[], value: string): Promise<boolean> {
  const tag = value.trim();
  if (tag === "") return false;
  try {
    await inChunks(ids, (chunk) => core.addUserTagToItems(chunk, tag));
  } catch (error) {
    void alertText(errorText(error));
    return false;
  } finally {
    await shell.reloadUserTags().catch(ignore);
    await shell.reload().catch(ignore);
  }
  return true;
}

// The item of the details panel, when it is among them, takes its new kind (or leaves
// the view that no longer shows it); the list follows with the reload.
export async function setSelectionKind(shell: LibraryShell, ids: number[], kind: string, currentId: number | null): Promise<boolean> {
  try {
    await inChunks(ids, (chunk) => core.setMediaCaptureKinds(chunk, kind));
  } catch (error) {
    void alertText(errorText(error));
    await shell.reload().catch(ignore);
    return false;
  }
  const current = currentId !== null && ids.includes(currentId) ? await core.getMediaItemById(currentId).catch(() => null) : null;
  if (current) await shell.updateItem(current);
  else await shell.reload().catch(ignore);
  return true;
}
