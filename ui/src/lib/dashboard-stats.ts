// The dashboard figures several screens show, computed from what the shell loaded.

import type { CalendarBounds, DiskUsage, DuplicateGroup, HomeStats, MediaItem, PersonSummary } from "@/types/records";
import { recoverableBytesOfGroups } from "./duplicate-keepers";
import { sceneLabels } from "./scene-labels";
import { formatDecimal } from "@/lib/i18n/locale-format";

type T = (key: string, values?: Record<string, unknown>) => string;

export interface DashboardInputs {
  homeStats: HomeStats | null;
  mediaTotal: number;
  items: MediaItem[];
  duplicates: DuplicateGroup[];
  duplicateKeepers: Record<string, number>;
  people: PersonSummary[];
  calendarBounds: CalendarBounds | null;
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
const kLabelSample = 200;

export function dashboardStats(input: DashboardInputs, t: T): DashboardStats {
  const stats = input.homeStats;
  const mediaCount = stats ? stats.mediaCount : input.mediaTotal !== 0 ? input.mediaTotal : input.items.length;

  let duplicatesCount: number;
  if (input.duplicates.length > 0) {
    const extras = input.duplicates.reduce((sum, g) => sum + Math.max(0, g.items.length - 1), 0);
    duplicatesCount = extras === 0 ? input.duplicates.length : extras;
  } else {
    duplicatesCount = stats?.duplicateExtraFiles ?? 0;
  }

  let momentsCount: number;
  if (stats) {
    momentsCount = stats.momentsLabelCount;
  } else {
    const labels = new Set(input.items.flatMap((item) => sceneLabels(item.sceneTags).map((l) => l.label)).slice(0, kLabelSample));
    momentsCount = Math.max(labels.size, input.calendarBounds ? 1 : 0);
  }
  if (momentsCount === 0) momentsCount = Math.min(mediaCount, input.items.length);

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
