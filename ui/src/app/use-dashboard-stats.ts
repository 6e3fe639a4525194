import { keptDashboardStats, type DashboardStats } from "@/lib/dashboard-stats";
import { useLanguage, useT } from "@/lib/i18n/i18n";
import { useAppStore } from "@/store/app-store";
import { useShellStore } from "./shell-store";

// The dashboard figures, made again only when one of their inputs changes, whichever
// screen shows them: a visit to a screen finds those the sidebar or the screen before
// already made.
export function useDashboardStats(): DashboardStats {
  const t = useT();
  const language = useLanguage();
  const duplicates = useAppStore((s) => s.duplicateOutline);
  const homeStats = useShellStore((s) => s.homeStats);
  const mediaTotal = useShellStore((s) => s.mediaTotal);
  const duplicateKeepers = useShellStore((s) => s.duplicateKeepers);
  const people = useShellStore((s) => s.people);
  const diskUsage = useShellStore((s) => s.diskUsage);
  return keptDashboardStats({ homeStats, mediaTotal, duplicates, duplicateKeepers, people, diskUsage }, language, t);
}
