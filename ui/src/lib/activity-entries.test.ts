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
  ...overrides,
});

describe("activityEntries", () => {
  it("sorts newest first and tells clean-ups from exports", () => {
    const entries = activityEntries(
      [
        manifest({ id: "old", createdAt: "2025-03-01T00:00:00Z", action: "archive" }),
        manifest({ id: "new", createdAt: "2025-03-10T11:59:30Z", action: "move" }),
        manifest({ id: "mid", createdAt: "2025-03-09T12:00:00Z" }),
      ],
      now,
      t,
    );
    expect(entries.map((e) => [e.id, e.category, e.tone, e.detail])).toEqual([
      ["new", "cleanup", "coral", "activityFeed.detailCleanup:3"],
      ["mid", "export", "teal", "activityFeed.detailExport:3"],
      ["old", "cleanup", "coral", "activityFeed.detailCleanup:3"],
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
