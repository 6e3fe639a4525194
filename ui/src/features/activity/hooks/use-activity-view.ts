import { useMemo, useState } from "react";
import type { ActivityEntry } from "@/lib/activity-entries";
import { downloadText } from "@/platform";
import type { OperationManifestSummary } from "@/types/records";
import {
  categoryCounts,
  dayCounts,
  deltaVsYesterday,
  downloadDate,
  manifestsCsv,
  manifestsJson,
  runsOf,
  startOfDay,
  timeline,
  totalsOf,
  type CategoryFilter,
} from "../activity-figures";

// The activity screen's view of the recorded operations: the list's search, category
// and order, the entry chosen (the first one shown until the user picks one, or when
// the chosen one is filtered out), the figures, and the downloads of the records.
export function useActivityView(manifests: OperationManifestSummary[], entries: ActivityEntry[]) {
  const [search, setSearch] = useState("");
  const [filter, setFilter] = useState<CategoryFilter>("all");
  const [newestFirst, setNewestFirst] = useState(true);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  // Fixed while the screen is shown: "Actions today" counts from this midnight.
  const [startOfToday] = useState(() => startOfDay(new Date()));

  const days = dayCounts(entries, startOfToday);
  const groups = useMemo(() => timeline(entries, filter, search, newestFirst, new Date()), [entries, filter, search, newestFirst]);
  const shown = groups.flatMap((g) => g.entries);
  const selected = shown.find((e) => e.id === selectedId) ?? shown[0] ?? null;

  return {
    search,
    setSearch,
    filter,
    setFilter,
    newestFirst,
    setNewestFirst,
    select: setSelectedId,
    groups,
    selected,
    selectedManifest: selected ? (manifests.find((m) => m.id === selected.manifestId) ?? null) : null,
    totals: totalsOf(manifests),
    days,
    delta: deltaVsYesterday(days),
    counts: categoryCounts(entries),
    copies: runsOf(manifests, "copy"),
    archives: runsOf(manifests, "archive"),
    downloadJson: () => downloadText(`sorvi-activity-reports-${downloadDate(new Date())}.json`, manifestsJson(manifests), "application/json"),
    downloadCsv: () => downloadText(`sorvi-activity-manifests-${downloadDate(new Date())}.csv`, manifestsCsv(manifests), "text/csv;charset=utf-8"),
  };
}
