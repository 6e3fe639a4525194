import { useMemo } from "react";
import { activityEntries, type ActivityEntry } from "@/lib/activity-entries";
import { useT } from "@/lib/i18n/i18n";
import { useShellStore } from "./shell-store";

// The activity feed from the recorded operations, rebuilt when they change.
export function useActivityEntries(): ActivityEntry[] {
  const t = useT();
  const manifests = useShellStore((s) => s.manifests);
  return useMemo(() => activityEntries(manifests, new Date(), t), [manifests, t]);
}
