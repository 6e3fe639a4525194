import { CleanupScreen, type CleanupActions } from "@/features/cleanup/components/cleanup-screen";
import type { DuplicateReviewState } from "@/features/cleanup/components/review-dialog";
import { useAppStore } from "@/store/app-store";
import { archiveGroupExtras, pickKeeperDestination, saveKeepers, setKeeperDestination } from "./cleanup-actions";
import { refreshAfterFileWork } from "./export-actions";
import { analyzeDuplicates, openComparator, setDuplicateKeeper, setDupThreshold } from "./duplicate-actions";
import { scanLibrary } from "./scan-actions";
import { openLightbox } from "./viewer-actions";
import { useShellStore } from "./shell-store";
import { useActivityEntries } from "./use-activity-entries";
import { useDashboardStats } from "./use-dashboard-stats";

const kActions: CleanupActions = {
  analyze: () => void analyzeDuplicates(),
  setDupThreshold,
  pickDestination: () => void pickKeeperDestination(),
  setDestination: setKeeperDestination,
  chooseKeeper: setDuplicateKeeper,
  preview: openLightbox,
  compare: openComparator,
  saveKeepers: (groups) => void saveKeepers(groups),
  archiveExtras: archiveGroupExtras,
  scanLibrary: () => void scanLibrary(),
  openActivity: () => useAppStore.getState().setTab("activity"),
  libraryRefresh: refreshAfterFileWork,
};

function useDuplicateReview(): DuplicateReviewState {
  return {
    groups: useAppStore((s) => s.duplicates),
    keepers: useShellStore((s) => s.duplicateKeepers),
    dupThreshold: useAppStore((s) => s.dupThreshold),
    analyzed: useShellStore((s) => s.dupesAnalyzed),
    progress: useShellStore((s) => s.dupAnalyzeProgress),
    destination: useShellStore((s) => s.keeperDestination),
    feedback: useShellStore((s) => s.dupFeedback),
    collision: useShellStore((s) => s.collisionStrategy),
    busy: useShellStore((s) => s.loading),
  };
}

export function CleanupHost() {
  const stats = useDashboardStats();
  return (
    <CleanupScreen
      review={useDuplicateReview()}
      libraryEmpty={stats.mediaCount === 0}
      libraryVersion={useShellStore((s) => s.libraryVersion)}
      storageToRecoverGb={stats.storageToRecoverGb}
      recentActivity={useActivityEntries()}
      actions={kActions}
    />
  );
}
