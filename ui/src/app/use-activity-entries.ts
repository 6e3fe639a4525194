import { useMemo } from "react";
import { activityEntries, type ActivityEntry } from "@/lib/activity-entries";
import { useLanguage, useT } from "@/lib/i18n/i18n";
import { useShellStore } from "./shell-store";

// The activity feed from the recorded operations, rebuilt when they change.
export function useActivityEntries(): ActivityEntry[] {
  const t = useT();
  const language = useLanguage();
  const manifests = useShellStore((s) => s.manifests);
  return useMemo(() => activityEntries(manifests, new Date(), t, language), [manifests, t, language]);
}
