import { describe, expect, it } from "vitest";
import { makeHomeStats, makeItem } from "@/testing/data";
import type { DuplicateGroup } from "@/types/records";
import { dashboardStats, keptDashboardStats, type DashboardInputs } from "./dashboard-stats";

const t = (key: string, values?: Record<string, unknown>) => (values ? `${key}:${JSON.stringify(values)}` : key);
const kGb = 1024 ** 3;

const empty: DashboardInputs = {
  homeStats: null,
  mediaTotal: 0,
  duplicates: [],
  duplicateKeepers: {},
  people: [],
  diskUsage: null,
};

const stats = makeHomeStats;

const group = (id: string, sizes: number[], bestId: number | null = null): DuplicateGroup => ({
  id,
  items: sizes.map((fileSize, i) => makeItem(Number(`${id.length}${i}`), { fileSize })),
  bestId,
  reason: "exact_duplicate",
confidence: "high",
});

describe("dashboardStats", () => {
  it.each([
    ["statistics first", { homeStats: stats({ mediaCount: 40 }), mediaTotal: 9 }, 40],
    ["the count without statistics", { mediaTotal: 9 }, 9],
  ])("counts media from %s", (_name, input, want) => {
    expect(dashboardStats({ ...empty, ...input }, t).mediaCount).toBe(want);
  });

  it.each([
    ["extra files of the loaded groups", { duplicates: [group("a", [1, 1, 1]), group("bb", [1, 1])] }, 3],
    ["the number of groups when they hold no extras", { duplicates: [group("a", [1]), group("b", [1])] }, 2],
    ["the statistics without loaded groups", { homeStats: stats({ duplicateExtraFiles: 7 }) }, 7],
  ])("counts duplicates from %s", (_name, input, want) => {
    expect(dashboardStats({ ...empty, ...input }, t).duplicatesCount).toBe(want);
  });

  it("counts what can be recovered beside each group's keeper", () => {
    const a = group("a", [kGb, 2 * kGb, 3 * kGb]);
    const b = group("bb", [kGb, kGb], a.items[0].id);
    const input = { ...empty, duplicates: [a, b], duplicateKeepers: { a: a.items[2].id } };
    // a keeps its chosen third item; b's best id is not among its items, so both go.
    expect(dashboardStats(input, t).storageToRecoverGb).toBe(3 + 2);
  });

  // "Possible duplicates" counted a file once per group it was in (8 for 5 extra files)
  // while "Space to recover" counted it once.
  it("counts each extra file once in both figures, however many groups hold it", () => {
    const [one, two, three, four] = [1, 2, 3, 4].map((id) => makeItem(id, { fileSize: id * kGb }));
    const exact: DuplicateGroup = { id: "e", items: [one, two], bestId: one.id, reason: "exact_duplicate", confidence: "high" };
    const near: DuplicateGroup = { id: "n", items: [one, two, three], bestId: one.id, reason: "near_duplicate", confidence: "high" };
    // The burst keeps the third file, a copy in the similar group: an extra file still.
    const burst: DuplicateGroup = { id: "b", items: [three, two, four], bestId: three.id, reason: "burst", confidence: "high" };
    const figures = dashboardStats({ ...empty, duplicates: [exact, near, burst] }, t);
    expect(figures.duplicatesCount).toBe(3);
    expect(figures.storageToRecoverGb).toBe(2 + 3 + 4);
  });

  // With nothing labelled the moments counted the loaded items: "Moments found 1,200".
  it.each([
    ["the library's distinct scene labels", { homeStats: stats({ momentsLabelCount: 4, mediaCount: 5000 }) }, 4],
    ["none while nothing is labelled", { homeStats: stats({ momentsLabelCount: 0, mediaCount: 5000 }), mediaTotal: 5000 }, 0],
    ["none before the statistics are read", { mediaTotal: 5000 }, 0],
  ])("counts moments as %s", (_name, input, want) => {
    expect(dashboardStats({ ...empty, ...input }, t).momentsCount).toBe(want);
  });

  it("labels disk usage only when the total is known", () => {
    const known = dashboardStats({ ...empty, diskUsage: { usedBytes: 1.5 * kGb, totalBytes: 4 * kGb } }, t);
    expect(known).toMatchObject({
      storagePercent: 38,
      storageUsedLabel: 'dashboard.gbUsed:{"gb":"1.5"}',
      storageFreeLabel: 'dashboard.gbFree:{"gb":"2.5"}',
    });
    const unknown = dashboardStats({ ...empty, diskUsage: { usedBytes: 5, totalBytes: 0 } }, t);
    expect(unknown).toMatchObject({ storagePercent: 0, storageUsedLabel: "dashboard.emDash" });
  });
});

describe("keptDashboardStats", () => {
  const input: DashboardInputs = { ...empty, homeStats: stats({ mediaCount: 40 }), duplicates: [group("a", [kGb, kGb])] };

  it("gives the figures made before while every input is the same value", () => {
    const first = keptDashboardStats(input, "en", t);
    expect(keptDashboardStats({ ...input }, "en", t)).toBe(first);
    expect(first).toEqual(dashboardStats(input, t));
  });

  // A store replaces a value that changed: an equal copy of a list is another list.
  it.each<[string, Partial<DashboardInputs>, (s: ReturnType<typeof dashboardStats>) => unknown, unknown]>([
    ["other statistics", { homeStats: stats({ mediaCount: 41 }) }, (s) => s.mediaCount, 41],
    ["another count", { homeStats: null, mediaTotal: 9 }, (s) => s.mediaCount, 9],
    ["other duplicate groups", { duplicates: [group("a", [kGb, kGb, kGb])] }, (s) => s.storageToRecoverGb, 2],
    ["other keepers", { duplicateKeepers: { a: 10 } }, (s) => s.storageToRecoverGb, 1],
    ["other people", { people: [] }, (s) => s.peopleCount, 0],
    ["another disk", { diskUsage: { usedBytes: kGb, totalBytes: 4 * kGb } as DashboardInputs["diskUsage"] }, (s) => s.storagePercent, 25],
  ])("makes them again for %s", (_name, change, figure, want) => {
    const first = keptDashboardStats(input, "en", t);
    const again = keptDashboardStats({ ...input, ...change }, "en", t);
    expect(again).not.toBe(first);
    expect(figure(again)).toBe(want);
  });

  it("words them again in another language", () => {
    const first = keptDashboardStats(input, "en", t);
    const other = (key: string) => `fi:${key}`;
    const again = keptDashboardStats(input, "fi", other);
    expect(again).not.toBe(first);
    expect(again.storageUsedLabel).toBe("fi:dashboard.emDash");
  });
});
