import { useMemo } from "react";
import { dashboardStats, type DashboardStats } from "@/lib/dashboard-stats";
import { useT } from "@/lib/i18n/i18n";
import { useAppStore } from "@/store/app-store";
import { useShellStore } from "./shell-store";

// The dashboard figures, recomputed only when one of their inputs changes.
export function useDashboardStats(): DashboardStats {
  const t = useT();
  const duplicates = useAppStore((s) => s.duplicateOutline);
  const homeStats = useShellStore((s) => s.homeStats);
  const mediaTotal = useShellStore((s) => s.mediaTotal);
  const duplicateKeepers = useShellStore((s) => s.duplicateKeepers);
  const people = useShellStore((s) => s.people);
  const diskUsage = useShellStore((s) => s.diskUsage);
  return useMemo(
    () =>
      dashboardStats(
        { homeStats, mediaTotal, duplicates, duplicateKeepers, people, diskUsage },
        t,
      ),
    [homeStats, mediaTotal, duplicates, duplicateKeepers, people, diskUsage, t],
  );
}
