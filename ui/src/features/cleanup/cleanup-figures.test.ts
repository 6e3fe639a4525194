import { describe, expect, it } from "vitest";
import { t } from "@/lib/i18n/i18n";
import { makeItem } from "@/testing/data";
import type { DuplicateGroup } from "@/types/records";
import {
  cleanupSizeText,
  confidenceText,
  folderOf,
  hubSummary,
  keeperEntries,
  keeperLine,
  keeperTarget,
  kNoHubStats,
  phaseText,
  reasonTitle,
  pendingGroups,
  reviewedPercent,
  shortFolder,
  spaceToRecoverText,
  walkThroughGroups,
} from "./cleanup-figures";

const MiB = 1024 ** 2;
const GiB = 1024 ** 3;

const group = (id: string, reason: string, sizes: number[], first = 1): DuplicateGroup => ({
  id,
  reason,
  confidence: "high",
  bestId: null,
  items: sizes.map((fileSize, i) => makeItem(first + i, { fileSize, fileName: `f${first + i}.jpg`, filePath: `/lib/f${first + i}.jpg` })),
});

describe("keeperTarget", () => {
  it.each([
    ["/mnt/x/", "a.jpg", "/mnt/x/a.jpg"],
    // A backslash and a trailing blank are parts of Linux folder names.
    ["/home/u/a\\b\\", "a.jpg", "/home/u/a\\b\\/a.jpg"],
    ["/home/u/Backup ", "a.jpg", "/home/u/Backup /a.jpg"],
    ["/", "a.jpg", "/a.jpg"],
    ["/mnt/x//", "a.jpg", "/mnt/x/a.jpg"],
    ["/mnt/x", "a.jpg", "/mnt/x/a.jpg"],
    ["", "a.jpg", "a.jpg"],
  ])("joins %j and %s as %s", (destination, name, want) => {
    expect(keeperTarget(destination, name)).toBe(want);
  });
});

describe("keeperEntries", () => {
  it("copies a keeper that two groups share once", () => {
    const a = group("a", "exact_duplicate", [1, 1]);
    const b: DuplicateGroup = { ...group("b", "burst", [1, 1], 3), items: [a.items[0], makeItem(9)] };
    const entries = keeperEntries([a, b], {}, "/out");
    expect(entries).toEqual([{ fromPath: "/lib/f1.jpg", toPath: "/out/f1.jpg", action: "copy" }]);
  });

  it("uses the chosen keeper of each group", () => {
    expect(keeperEntries([group("a", "exact_duplicate", [1, 1])], { a: 2 }, "/out").map((e) => e.fromPath)).toEqual(["/lib/f2.jpg"]);
  });
});

describe("hubSummary", () => {
  it("adds up groups and what their extras take, per reason and in all", () => {
    const groups = [group("a", "exact_duplicate", [MiB, MiB, MiB]), group("b", "near_duplicate", [MiB, 2 * MiB], 4), group("c", "burst", [5, 5, 5], 6)];
    const summary = hubSummary(groups, { b: 5 }, { ...kNoHubStats, blurryCount: 4, blurryBytes: 40 });
    expect(summary.byReason).toEqual({
      exact_duplicate: { groups: 1, bytes: 2 * MiB },
      near_duplicate: { groups: 1, bytes: MiB },
      burst: { groups: 1, bytes: 10 },
    });
    expect(summary.totalBytes).toBe(3 * MiB + 10);
    expect(summary.blurry).toEqual({ count: 4, bytes: 40 });
  });
});

describe("size texts", () => {
  it.each([
    [0, "—"],
    [-5, "—"],
    [1.5 * MiB, "1.5 MB"],
    [0.099 * GiB, "101.4 MB"],
    [0.1 * GiB, "0.1 GB"],
    [2.26 * GiB, "2.3 GB"],
  ])("reads %d bytes as %s", (bytes, want) => {
    expect(cleanupSizeText(bytes)).toBe(want);
  });

  it("prefers the keepers-aware figure, in megabytes while it is small", () => {
    expect(spaceToRecoverText(1.25, 0)).toBe("1.3 GB");
    expect(spaceToRecoverText(0.001, 5 * GiB)).toBe("1.0 MB");
    expect(spaceToRecoverText(0, 3 * MiB)).toBe("3.0 MB");
  });
});

describe("walk-through and progress", () => {
  it("walks the exact copies, or every group when there is none", () => {
    const exact = group("a", "exact_duplicate", [1, 1]);
    const near = group("b", "near_duplicate", [1, 1]);
    expect(walkThroughGroups([near, exact])).toEqual([exact]);
    expect(walkThroughGroups([near])).toEqual([near]);
  });

  it.each([
    [0, 0, 0],
    [1, 2, 33],
    [3, 0, 100],
  ])("counts %d reviewed beside %d pending as %d percent", (reviewed, pending, want) => {
    expect(reviewedPercent(reviewed, pending)).toBe(want);
  });

  // A group found again after its extras moved (its keeper and a favourite left) is no
  // new group to review.
  it("leaves out every group holding an item of a reviewed one", () => {
    const a = group("a", "exact_duplicate", [1, 1], 1);
    const b = group("b", "exact_duplicate", [1, 1], 10);
    const aAgain = { ...group("a2", "exact_duplicate", [1, 1], 1), items: a.items.slice(0, 2) };
    expect(pendingGroups([a, b], new Set())).toEqual([a, b]);
    expect(pendingGroups([aAgain, b], new Set([1, 2]))).toEqual([b]);
    expect(pendingGroups([a, b], new Set([1, 2, 10, 11]))).toEqual([]);
  });
});

describe("confidence", () => {
  it.each([
    ["high", "Very high confidence"],
    ["medium", "Medium confidence"],
    ["low", "Lower confidence"],
    ["unheard-of", "Lower confidence"],
  ])("reads %s as %s", (confidence, text) => {
    expect(confidenceText(confidence, t)).toBe(text);
  });
});

describe("texts", () => {
  it("describes the keeper by size, type and date", () => {
    expect(keeperLine(makeItem(1, { width: 4000, height: 3000, fileSize: 2_516_582, fileName: "a.jpeg", capturedAt: "2024-05-01T23:30:00" }), "en-US")).toBe(
      "12 MP · JPEG · 2.40 MB · May 1, 2024",
    );
    expect(keeperLine(makeItem(1, { width: 480, height: 360, fileSize: null, fileName: "scan", capturedAt: null }), "en-US")).toBe("0.2 MP · JPG · -");
  });

  it("names reasons and phases, and shows an unknown one as sent", () => {
    expect(reasonTitle("burst_like_thing", t)).toBe("burst like thing");
    expect(reasonTitle("near_duplicate", t)).toBe("Very similar");
    expect(phaseText({ phase: "near", current: 3, total: 120 }, t)).toBe("Finding similar shots… (3/120)");
    expect(phaseText({ phase: "loading", current: 0, total: 0 }, t)).toBe("Loading library…");
    // The wait while the looks of pictures indexed by older builds are taken has a text of its own.
    expect(phaseText({ phase: "looks", current: 1024, total: 49409 }, t)).toBe("Comparing pictures… (1,024/49,409)");
    expect(phaseText({ phase: "tidying", current: 1, total: 2 }, t)).toBe("tidying (1/2)");
  });
});

describe("a copy's folder", () => {
  it.each([
    ["/home/me/Pictures/Backup/Old laptop 2016/IMG_1.JPG", "/home/me/Pictures/Backup/Old laptop 2016", "…/Backup/Old laptop 2016"],
    ["/photos/2019/IMG_1.JPG", "/photos/2019", "/photos/2019"],
    ["/IMG_1.JPG", "/", "/"],
    ["/a\\b/ c /IMG_1.JPG", "/a\\b/ c ", "/a\\b/ c "],
  ])("of %s is %s, shown as %s", (path, folder, shown) => {
    expect(folderOf(path)).toBe(folder);
    expect(shortFolder(path)).toBe(shown);
  });
});
