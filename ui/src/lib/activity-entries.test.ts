import { describe, expect, it } from "vitest";
import type { OperationManifestSummary } from "@/types/records";
import { activityEntries, parseCoreTime } from "./activity-entries";

const t = (key: string, values?: Record<string, unknown>) => (values ? `${key}:${values.count}` : key);
const now = new Date("2025-03-10T12:00:00Z");

const manifest = (overrides: Partial<OperationManifestSummary>): OperationManifestSummary => ({
  id: "m",
  createdAt: "2025-03-10T11:00:00Z",
  action: "copy",
  fileCount: 3,
  movedAsideCount: 0,
  canUndo: false,
  undone: false,
  partlyUndone: false,
  ...overrides,
});

describe("activityEntries", () => {
  // A sort plan applied as a move, which put nothing into the archive, showed as
  // "Cleanup archived · 3 files moved to archive".
  it("sorts newest first and shows each operation as what it was", () => {
    const entries = activityEntries(
      [
        manifest({ id: "old", createdAt: "2025-03-01T00:00:00Z", action: "archive" }),
        manifest({ id: "new", createdAt: "2025-03-10T11:59:30Z", action: "move" }),
        manifest({ id: "mid", createdAt: "2025-03-09T12:00:00Z" }),
      ],
      now,
      t,
    );
    expect(entries.map((e) => [e.id, e.kind, e.category, e.tone, e.title, e.detail])).toEqual([
      ["new", "move", "export", "teal", "activityFeed.titleFilesMoved", "activityFeed.detailMove:3"],
      ["mid", "copy", "export", "teal", "activityFeed.titleExportCompleted", "activityFeed.detailExport:3"],
      ["old", "archive", "cleanup", "coral", "activityFeed.titleCleanupArchived", "activityFeed.detailCleanup:3"],
    ]);
    expect(entries.slice(0, 2).map((e) => e.time)).toEqual(["relativeTime.justNow", "relativeTime.yesterday"]);
    // Over a week ago: a date in the webview's own locale, not a relative text.
    expect(entries[2].time).not.toMatch(/^relativeTime\./);
  });

  // An export with Overwrite that copied 3 files and moved 3 aside showed as "Cleanup
  // archived · 6 files moved to archive".
  it("tells an export that moved files aside as the export it was, counting both apart", () => {
    const [entry] = activityEntries([manifest({ action: "copy", fileCount: 3, movedAsideCount: 2 })], now, t);
    expect([entry.category, entry.title]).toEqual(["export", "activityFeed.titleExportCompleted"]);
    expect(entry.detail).toBe("activityFeed.detailExport:3 · activityFeed.detailMovedAside:2");
  });

  // The core moves a file only for the exact action "move"; any other action it copied.
  it.each([
    ["move", "move"],
    ["MOVE", "copy"],
    ["archive", "archive"],
    ["rename", "copy"],
    ["operation", "copy"],
  ])("reads the action %s as a %s", (action, kind) => {
    expect(activityEntries([manifest({ action })], now, t)[0].kind).toBe(kind);
  });

  it("tells a move that moved files aside as the move it was", () => {
    const [entry] = activityEntries([manifest({ action: "move", fileCount: 4, movedAsideCount: 1 })], now, t);
    expect(entry.detail).toBe("activityFeed.detailMove:4 · activityFeed.detailMovedAside:1");
  });

  it.each([
    [{ undone: true, canUndo: true }, "undone"],
    [{ canUndo: true }, "undo_available"],
    [{}, "completed"],
  ])("gives %j the status %s", (flags, status) => {
    expect(activityEntries([manifest(flags)], now, t)[0].status).toBe(status);
  });

  // An entry over a week old gave an English date under German labels.
  it.each([
    ["de", "1. März 2025"],
    ["ja", "2025年3月1日"],
  ])("dates an entry over a week old in %s", (language, date) => {
    expect(activityEntries([manifest({ createdAt: "2025-03-01T12:00:00Z" })], now, t, language)[0].time).toBe(date);
  });

  it("dates an unreadable creation time now", () => {
    const [entry] = activityEntries([manifest({ createdAt: "yesterday-ish" })], now, t);
    expect(entry.sortTime).toEqual(now);
  });
});

describe("parseCoreTime", () => {
  it.each([
    // The catalogue's own stamps carry no zone and are UTC.
    ["2025-03-10 11:00:00", "2025-03-10T11:00:00.000Z"],
    ["2025-03-10T11:00:00", "2025-03-10T11:00:00.000Z"],
    ["2025-03-10 11:00", "2025-03-10T11:00:00.000Z"],
    // A text with its own zone keeps it.
    ["2025-03-10T11:00:00+02:00", "2025-03-10T09:00:00.000Z"],
  ])("reads %s as %s", (text, iso) => {
    expect(parseCoreTime(text)?.toISOString()).toBe(iso);
  });

  it("reads nothing from text that is no time", () => {
    expect(parseCoreTime("yesterday-ish")).toBeNull();
  });

  it("puts a stamp of a minute ago under just now in a viewer's zone far from UTC", () => {
    const zone = process.env.TZ;
    process.env.TZ = "Asia/Tokyo";
    try {
      const [entry] = activityEntries([manifest({ createdAt: "2025-03-10 11:59:00" })], now, t);
      expect(entry.time).toBe("relativeTime.justNow");
    } finally {
      if (zone === undefined) delete process.env.TZ;
      else process.env.TZ = zone;
    }
  });
});
