import { act, renderHook } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { activityEntries } from "@/lib/activity-entries";
import { t } from "@/lib/i18n/i18n";
import { freshState } from "@/testing/fresh-state";
import type { OperationManifestSummary } from "@/types/records";
import { useActivityView } from "./use-activity-view";

beforeEach(() => {
  freshState();
});

const iso = (minutesAgo: number) => new Date(Date.now() - minutesAgo * 60_000).toISOString().slice(0, 19).replace("T", " ");
const manifests: OperationManifestSummary[] = [
  { id: "copy", createdAt: iso(1), action: "copy", fileCount: 3, movedAsideCount: 0, canUndo: true, undone: false, partlyUndone: false },
  { id: "archive", createdAt: iso(2), action: "archive", fileCount: 2, movedAsideCount: 0, canUndo: false, undone: true, partlyUndone: false },
];

describe("the activity screen's view", () => {
  it("shows the newest entry until one is picked, and falls back to the first shown when the picked one is filtered out", () => {
    const entries = activityEntries(manifests, new Date(), t);
    const { result } = renderHook(() => useActivityView(manifests, entries));
    expect(result.current.selectedManifest?.id).toBe("copy");
    const archived = entries.find((e) => e.manifestId === "archive")!;
    act(() => result.current.select(archived.id));
    expect(result.current.selectedManifest?.id).toBe("archive");
    act(() => result.current.setFilter("export"));
    expect(result.current.selectedManifest?.id).toBe("copy");
    act(() => result.current.setSearch("no such words"));
    expect(result.current).toMatchObject({ groups: [], selected: null, selectedManifest: null });
  });

  it("lists the oldest first within a category when asked, and tells what kinds of work were recorded", () => {
    const entries = activityEntries(manifests, new Date(), t);
    const { result } = renderHook(() => useActivityView(manifests, entries));
    const listed = () => result.current.groups.flatMap((g) => g.entries.map((e) => e.manifestId));
    act(() => result.current.setNewestFirst(false));
    expect(listed()).toEqual(["archive", "copy"]);
    act(() => result.current.setFilter("cleanup"));
    expect(listed()).toEqual(["archive"]);
    // The archive run was undone: its figure says so rather than "Cleanup archive".
    expect(result.current).toMatchObject({ copies: "standing", archives: "all_undone", totals: { copied: 3, archived: 0 } });
  });
});
