import { describe, expect, it } from "vitest";
import { activityEntries, type ActivityEntry } from "@/lib/activity-entries";
import { t } from "@/lib/i18n/i18n";
import type { OperationManifestSummary } from "@/types/records";
import { categoryCounts, dayCounts, deltaVsYesterday, downloadDate, manifestsCsv, ringGradient, runsOf, timeline, totalsOf } from "./activity-figures";

const manifest = (id: string, action: string, fileCount: number, createdAt = "2025-03-10 09:00:00", movedAsideCount = 0): OperationManifestSummary => ({
  id,
  createdAt,
  action,
  fileCount,
  movedAsideCount,
  canUndo: false,
  undone: false,
  partlyUndone: false,
});

// Local times, so the day groups do not depend on the machine's zone.
const now = new Date(2025, 2, 10, 15, 0);
const entry = (id: string, at: Date, category: "cleanup" | "export" = "export", title = "Export completed"): ActivityEntry => ({
  id,
  manifestId: id,
  sortTime: at,
  kind: category === "cleanup" ? "archive" : "copy",
  category,
  tone: category === "cleanup" ? "coral" : "teal",
  title,
  detail: `${id} files`,
  time: "",
  status: "completed",
});

describe("totalsOf", () => {
  // The files of a sort plan applied as a move were counted as moved to the archive.
  it("counts archived, moved and copied files each as what they were, and never anything deleted", () => {
    const totals = totalsOf([
      manifest("a", "archive", 3),
      manifest("b", "move", 2),
      manifest("c", "copy", 5),
      manifest("d", "MOVE", 1),
      manifest("e", "operation", 0),
    ]);
    expect(totals).toEqual({ archived: 3, moved: 2, copied: 6, deleted: 0, modified: 0, undoable: false });
  });

  // An export with Overwrite that copied 3 files and moved 3 aside counted as 6 archived.
  it("counts the files an export or a move put aside as archived, apart from its own", () => {
    const totals = totalsOf([manifest("e", "copy", 3, "2025-03-10 09:00:00", 3), manifest("m", "move", 2, "2025-03-10 09:00:00", 1)]);
    expect(totals).toEqual({ archived: 4, moved: 2, copied: 3, deleted: 0, modified: 0, undoable: false });
  });
});

// After every operation was undone the screen still said "105 moved to archive, 4,107
// copied" and "Files copied 4,107 · Latest export".
describe("undone runs", () => {
  const undone = (m: OperationManifestSummary) => ({ ...m, undone: true });
  const manifests = [undone(manifest("a", "archive", 105)), undone(manifest("c", "copy", 4107, "2025-03-10 09:00:00", 2)), manifest("d", "copy", 7)];

  it("leave the totals", () => {
    expect(totalsOf(manifests)).toEqual({ archived: 0, moved: 0, copied: 7, deleted: 0, modified: 0, undoable: false });
    expect(totalsOf(manifests.map(undone))).toMatchObject({ archived: 0, copied: 0 });
  });

  it("tell the figures' sub-lines that every run of a kind was undone", () => {
    expect(runsOf(manifests, "copy")).toBe("standing");
    expect(runsOf(manifests, "archive")).toBe("all_undone");
    expect(runsOf(manifests.map(undone), "copy")).toBe("all_undone");
    expect(runsOf([manifest("m", "move", 2)], "archive")).toBe("none");
  });

  it("are shown as undone, saying what the undo did", () => {
    const entries = activityEntries(manifests, now, t);
    expect(entries.map((e) => [e.id, e.status, e.title, e.detail])).toEqual([
      ["a", "undone", "Cleanup undone", "105 files put back from the archive"],
      ["c", "undone", "Export undone", "4,107 copies removed again · originals unchanged"],
      ["d", "completed", "Export completed", "7 files copied · originals unchanged"],
    ]);
  });
});

describe("day counts", () => {
  const start = new Date(2025, 2, 10);
  it.each([
    [5, 8, { sign: "-", count: 3 }],
    [4, 1, { sign: "+", count: 3 }],
    [2, 2, { sign: "+", count: 0 }],
    [0, 0, null],
  ])("%d today and %d yesterday read %j", (today, yesterday, want) => {
    const entries = [
      ...Array.from({ length: today }, (_, i) => entry(`t${i}`, new Date(2025, 2, 10, 1 + i))),
      ...Array.from({ length: yesterday }, (_, i) => entry(`y${i}`, new Date(2025, 2, 9, 1 + i))),
      entry("old", new Date(2025, 2, 1)),
    ];
    expect(deltaVsYesterday(dayCounts(entries, start))).toEqual(want);
  });
});

describe("timeline", () => {
  const entries = [
    entry("today", new Date(2025, 2, 10, 8), "cleanup", "Cleanup archived"),
    entry("yesterday", new Date(2025, 2, 9, 23)),
    entry("week", new Date(2025, 2, 5)),
    entry("older", new Date(2025, 1, 1)),
  ];

  it("groups by day in a fixed order, newest or oldest first inside", () => {
    expect(timeline(entries, "all", "", true, now).map((g) => [g.bucket, g.entries.map((e) => e.id)])).toEqual([
      ["dateBuckets.today", ["today"]],
      ["dateBuckets.yesterday", ["yesterday"]],
      ["dateBuckets.thisWeek", ["week"]],
      ["dateBuckets.earlier", ["older"]],
    ]);
    const both = [entry("a", new Date(2025, 2, 10, 9)), entry("b", new Date(2025, 2, 10, 10))];
    expect(timeline(both, "all", "", false, now)[0].entries.map((e) => e.id)).toEqual(["a", "b"]);
  });

  it.each([
    ["cleanup", "", ["today"]],
    ["people", "", []],
    ["all", "  CLEANUP ", ["today"]],
    ["all", "week files", ["week"]],
  ] as const)("with filter %s and search %j keeps %j", (filter, search, want) => {
    expect(timeline(entries, filter, search, true, now).flatMap((g) => g.entries.map((e) => e.id))).toEqual(want);
  });

  it("puts a record with an unreadable time under today", () => {
    const [unreadable] = activityEntries([manifest("x", "copy", 1, "not a time")], now, t);
    expect(timeline([unreadable], "all", "", true, now)[0].bucket).toBe("dateBuckets.today");
  });
});

describe("the highlights ring", () => {
  it("draws one arc per category with entries, or one plain ring without any", () => {
    const counts = categoryCounts([entry("a", now, "cleanup"), entry("b", now), entry("c", now), entry("d", now)]);
    expect(counts).toEqual({ cleanup: 1, export: 3, people: 0, memories: 0, total: 4 });
    expect(ringGradient(counts)).toBe("conic-gradient(#f0b090 0deg 90deg, #47b39d 90deg 360deg)");
    expect(ringGradient(categoryCounts([]))).toBe("conic-gradient(#eadfd2 0deg 360deg)");
  });
});

describe("downloads", () => {
  it("quote every CSV value and double inner quotes", () => {
    const csv = manifestsCsv([{ ...manifest("m1", 'co"py', 2), canUndo: true }]);
    expect(csv).toBe('id,createdAt,action,fileCount,canUndo,undone\n"m1","2025-03-10 09:00:00","co""py","2","true","false"');
    expect(manifestsCsv([])).toBe("id,createdAt,action,fileCount,canUndo,undone");
  });

  it("date their names by the UTC day", () => {
    expect(downloadDate(new Date("2025-03-10T23:30:00-05:00"))).toBe("2025-03-11");
  });
});
