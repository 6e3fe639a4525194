// The clean-up's shell actions on duplicate groups: moving a group's extras into the
// archive and copying keepers to a folder. Nothing is ever deleted; both record an
// operation the activity screen can undo.

import { keeperEntries } from "@/features/cleanup/cleanup-figures";
import { extrasOf, keeperOf } from "@/lib/duplicate-keepers";
import { errorText } from "@/lib/error-text";
import { t } from "@/lib/i18n/i18n";
import { alertText, confirmText, core } from "@/platform";
import type { DuplicateGroup } from "@/types/records";
import { refreshAfterFileWork, reloadManifests } from "./export-actions";
import { analyzeDuplicates } from "./duplicate-actions";
import { patchShell, shell } from "./shell-store";

// Moves the group's items other than its keeper into the archive folder, after asking.
// Favourites stay where they are, and the question names them; when only favourites
// are left nothing moves and the user is told why. The number of files moved.
export async function archiveGroupExtras(group: DuplicateGroup): Promise<number> {
  const { archive, protectedKept } = extrasOf(group, keeperOf(group, shell().duplicateKeepers));
  const keptNames = protectedKept.map((item) => item.fileName).join(", ");
  if (archive.length === 0) {
    if (protectedKept.length > 0) void alertText(t("cleanup.onlyFavoritesLeft", { names: keptNames }));
    return 0;
  }
  let question = t("confirm.archiveDup", { count: archive.length });
  if (protectedKept.length > 0) question += ` ${t("confirm.archiveDupFavoritesKept", { count: protectedKept.length, names: keptNames })}`;
  if (!(await confirmText(question))) return 0;
  patchShell({ loading: true });
  try {
    await core.archiveMediaPaths(archive.map((item) => item.filePath));
  } catch (error) {
    patchShell({ loading: false });
    void alertText(errorText(error));
    return 0;
  }
  await refreshAfterFileWork();
  patchShell({ loading: false });
  await analyzeDuplicates();
  return archive.length;
}

// The folder as the picker gives it (see pickExportDestination).
export async function pickKeeperDestination(): Promise<void> {
  const path = await core.pickFolder().catch(() => null);
  if (path) patchShell({ keeperDestination: path });
}

export function setKeeperDestination(keeperDestination: string): void {
  patchShell({ keeperDestination });
}

// Copies the keepers of the given groups into the destination folder, with the
// collision rule the export uses.
export async function saveKeepers(groups: DuplicateGroup[]): Promise<void> {
  patchShell({ dupFeedback: null });
  // As picked or typed: a blank at either end may belong to the folder's name.
  const destination = shell().keeperDestination;
  if (destination.trim() === "") {
    patchShell({ dupFeedback: { kind: "err", text: t("dupFeedback.destRequired") } });
    return;
  }
  const entries = keeperEntries(groups, shell().duplicateKeepers, destination);
  if (entries.length === 0) {
    patchShell({ dupFeedback: { kind: "err", text: t("dupFeedback.chooseKeeper") } });
    return;
  }
  patchShell({ loading: true });
  try {
    await core.applySortPlan(entries, false, shell().collisionStrategy);
    patchShell({ dupFeedback: { kind: "ok", text: t("dupFeedback.saved", { count: entries.length, dest: destination }) } });
    await reloadManifests();
  } catch (error) {
    patchShell({ dupFeedback: { kind: "err", text: errorText(error) } });
  } finally {
    patchShell({ loading: false });
  }
}
