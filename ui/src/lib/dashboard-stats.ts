// The dashboard figures several screens show, computed from what the shell loaded of
// the whole library: its statistics, its count, the duplicate groups, the people list
// and the disk usage. No figure comes from the media list a screen happens to show.

import type { DiskUsage, HomeStats, PersonSummary } from "@/types/records";
import { extraItemsOfGroups, recoverableBytesOfGroups, type GroupMember, type GroupOf } from "./duplicate-keepers";
import { formatDecimal } from "@/lib/i18n/locale-format";

type T = (key: string, values?: Record<string, unknown>) => string;

export interface DashboardInputs {
  homeStats: HomeStats | null;
  mediaTotal: number;
  // The duplicate groups, whole or outlined: only their members' ids, bytes and
  // favourite marks are read.
  duplicates: GroupOf<GroupMember>[];
  duplicateKeepers: Record<string, number>;
  people: PersonSummary[];
  diskUsage: DiskUsage | null;
}

export interface DashboardStats {
  mediaCount: number;
  duplicatesCount: number;
  peopleCount: number;
  momentsCount: number;
  storageToRecoverGb: number;
  storageUsedLabel: string;
  storageFreeLabel: string;
  storagePercent: number;
}

const kGb = 1024 ** 3;

export function dashboardStats(input: DashboardInputs, t: T): DashboardStats {
  const stats = input.homeStats;
  const mediaCount = stats ? stats.mediaCount : input.mediaTotal;

  // The same files "Space to recover" counts, each once: a copy in an exact and a
  // similar group is one possible duplicate.
  let duplicatesCount: number;
  if (input.duplicates.length > 0) {
    const extras = extraItemsOfGroups(input.duplicates, input.duplicateKeepers).length;
    duplicatesCount = extras === 0 ? input.duplicates.length : extras;
  } else {
    duplicatesCount = stats?.duplicateExtraFiles ?? 0;
  }

  // The distinct scene labels of the library; none before anything is labelled.
  const momentsCount = stats?.momentsLabelCount ?? 0;

  const recoverBytes = recoverableBytesOfGroups(input.duplicates, input.duplicateKeepers);

  const disk = input.diskUsage && input.diskUsage.totalBytes > 0 ? input.diskUsage : null;
  const gbText = (bytes: number) => formatDecimal(bytes / kGb, 1);
  return {
    mediaCount,
    duplicatesCount,
    peopleCount: input.people.length,
    momentsCount,
    storageToRecoverGb: recoverBytes / kGb,
    storageUsedLabel: disk ? t("dashboard.gbUsed", { gb: gbText(disk.usedBytes) }) : t("dashboard.emDash"),
    storageFreeLabel: disk ? t("dashboard.gbFree", { gb: gbText(disk.totalBytes - disk.usedBytes) }) : t("dashboard.emDash"),
    storagePercent: disk ? Math.round((disk.usedBytes / disk.totalBytes) * 100) : 0,
  };
}

// The figures of the last inputs, in the language they were worded in. Every screen
// that shows them and the sidebar read the same ones: a screen shown again while the
// library's statistics, groups, keepers, people and disk are those the figures were
// made of takes them as they are, instead of going through every duplicate group again.
// Any input that is another value (the stores replace a changed one) makes them anew.
let kept: { input: DashboardInputs; language: string; stats: DashboardStats } | null = null;

export function keptDashboardStats(input: DashboardInputs, language: string, t: T): DashboardStats {
  if (kept && kept.language === language && sameInputs(kept.input, input)) return kept.stats;
  const stats = dashboardStats(input, t);
  kept = { input, language, stats };
  return stats;
}

function sameInputs(a: DashboardInputs, b: DashboardInputs): boolean {
  return (
    a.homeStats === b.homeStats &&
    a.mediaTotal === b.mediaTotal &&
    a.duplicates === b.duplicates &&
    a.duplicateKeepers === b.duplicateKeepers &&
    a.people === b.people &&
    a.diskUsage === b.diskUsage
  );
}
