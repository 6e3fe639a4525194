import { describe, expect, it } from "vitest";
import { t } from "@/lib/i18n/i18n";
import type { MediaFilter, PersonSummary, SortPlanEntry } from "@/types/records";
import {
  appliedCounts,
  buildCriteria,
  criteriaForScope,
  estimatedSizeText,
  planCounts,
  planTree,
  presetCriteriaJson,
  readPresetCriteria,
  sidecarCounts,
  styleIdOf,
  kFolderStyles,
  summaryTags,
  togglePerson,
  upcomingWeekend,
  type ScopeTab,
} from "./export-plan";

const people: PersonSummary[] = [
  { id: 4, displayName: "Anna", faceCount: 3 },
  { id: 9, displayName: "Leo", faceCount: 1 },
];
const ctx = { people, smartLabelSlugs: ["wedding", "beach"], today: new Date(2025, 5, 15) };
const full: MediaFilter = {
  personIds: [9],
  capturedAfter: "2024-02-01",
  capturedBefore: "2024-03-01",
  smartLabel: "beach",
  userTag: "paris",
  mediaType: "photo",
};

describe("criteriaForScope", () => {
  it.each<[ScopeTab, MediaFilter, MediaFilter]>([
    ["all", full, {}],
    ["person", full, { personIds: [9], mediaType: "photo" }],
    ["person", { personId: 4 }, { personIds: [4] }],
    ["person", {}, { personIds: [4] }],
    ["daterange", full, { capturedAfter: "2024-02-01", capturedBefore: "2024-03-01", mediaType: "photo" }],
    ["daterange", { personIds: [4] }, { capturedAfter: "2025-01-01", capturedBefore: "2025-12-31" }],
    ["place", full, { userTag: "paris", mediaType: "photo" }],
    ["place", {}, { userTag: "" }],
    ["moment", full, { smartLabel: "beach", mediaType: "photo" }],
    ["moment", {}, { smartLabel: "wedding" }],
    ["selected", full, full],
  ])("%s rewrites %j as %j", (scope, criteria, want) => {
    expect(criteriaForScope(scope, criteria, ctx)).toEqual(want);
  });

  it("keeps the dates and drops the people going from person to date range", () => {
    const person = criteriaForScope("person", { capturedAfter: "2024-01-01", personIds: [4] }, ctx);
    const dated = criteriaForScope("daterange", { ...person, capturedAfter: "2024-01-01", capturedBefore: "2024-06-30" }, ctx);
    expect(dated).toEqual({ capturedAfter: "2024-01-01", capturedBefore: "2024-06-30" });
  });
});

describe("people and selection", () => {
  it("keeps chosen people sorted and drops the condition when none is left", () => {
    expect(togglePerson({ personId: 2, personIds: [9] }, 4)).toEqual({ personIds: [4, 9] });
    expect(togglePerson({ personIds: [4] }, 4)).toEqual({});
  });

  it("sends the selection only on the selected scope", () => {
    expect(buildCriteria("selected", { mediaType: "photo", idIn: [1] }, [5, 6])).toEqual({ mediaType: "photo", idIn: [5, 6] });
    expect(buildCriteria("all", { mediaType: "photo", idIn: [1] }, [5, 6])).toEqual({ mediaType: "photo" });
  });

  it.each([
    [new Date(2025, 5, 11), "2025-06-14", "2025-06-15"],
    [new Date(2025, 5, 14), "2025-06-21", "2025-06-22"],
    [new Date(2025, 5, 15), "2025-06-21", "2025-06-22"],
    [new Date(2025, 11, 31), "2026-01-03", "2026-01-04"],
  ])("on %s the upcoming weekend is %s to %s", (today, from, to) => {
    expect(upcomingWeekend(today)).toEqual({ from, to });
  });
});

const entry = (fromPath: string, toPath: string): SortPlanEntry => ({ fromPath, toPath, action: "copy" });

describe("the plan view", () => {
  const plan = [
    entry("/lib/a.jpg", "/out/2024/2024-05/a.jpg"),
    entry("/lib/b.MOV", "/out/2024/2024-05/b.MOV"),
    entry("/lib/c.jpg", "/out/2024/2024-05/c.jpg"),
    entry("/lib/d.jpg", "/out/2023/2023-01/d.jpg"),
    entry("/lib/e.jpg", "/out/e.jpg"),
  ];

  it("builds the folder tree below the destination, with counts and names in order", () => {
    const root = planTree(plan, "/out/");
    expect(root.count).toBe(5);
    expect(root.files).toEqual(["e.jpg"]);
    expect(root.folders.map((f) => [f.name, f.count])).toEqual([
      ["2023", 1],
      ["2024", 3],
    ]);
    expect(root.folders[1].folders[0]).toEqual({ name: "2024-05", count: 3, folders: [], files: ["a.jpg", "b.MOV", "c.jpg"] });
  });

  it("keeps backslashes and blanks in names, and targets outside the destination whole", () => {
    const root = planTree([entry("x", "/home/u/Backup /a\\b/x.jpg"), entry("y", "/elsewhere/y.jpg")], "/home/u/Backup ");
    expect(root.folders.map((f) => f.name)).toEqual(["a\\b", "elsewhere"]);
  });

  it("counts videos by extension", () => {
    expect(planCounts(plan)).toEqual({ files: 5, videos: 1, photos: 4 });
  });

  it.each([
    ["every source's size", { count: 5, totalBytes: 1024 ** 3, sizedCount: 5 }, "1.0 GB"],
    ["3 MiB for a source of unknown size", { count: 5, totalBytes: 2.49 * 1024 ** 2, sizedCount: 3 }, "8 MB"],
    ["nothing known of any", { count: 2, totalBytes: 0, sizedCount: 0 }, "6 MB"],
  ])("estimates the size from %s", (_name, totals, text) => {
    expect(estimatedSizeText(plan, { totals, previews: [] })).toBe(text);
  });

  it("estimates nothing without a plan or the catalogue's figures", () => {
    const sources = { totals: { count: 1, totalBytes: 10, sizedCount: 1 }, previews: [] };
    expect(estimatedSizeText([], sources)).toBe("-");
    expect(estimatedSizeText(plan, null)).toBe("-");
  });

  // An overwrite run counted the files it moved aside as copies.
  it.each([
    ["copies", '[{"fromPath":"a","toPath":"b","action":"copy"},{"fromPath":"c","toPath":"d","action":"copy"}]', { operations: 2, copied: 2, movedAside: 0 }],
    [
      "copies and the files they replaced, apart",
      '[{"fromPath":"/d/b","toPath":"/arch/b","action":"aside"},{"fromPath":"a","toPath":"/d/b","action":"copy"},{"fromPath":"c","toPath":"/d/e","action":"copy"}]',
      { operations: 3, copied: 2, movedAside: 1 },
    ],
    ["an answer that is no JSON as the whole plan", "not json", { operations: 3, copied: 3, movedAside: 0 }],
    ["an answer that is no list as the whole plan", '{"x":1}', { operations: 3, copied: 3, movedAside: 0 }],
  ])("counts an apply answer's %s", (_name, answer, want) => {
    expect(appliedCounts(answer, 3)).toEqual(want);
  });

  it("counts the sidecars an answer lists apart from its files, and the placed files that got none", () => {
    const page: SortPlanEntry[] = ["a", "b", "c"].map((n) => ({ fromPath: `/lib/${n}.jpg`, toPath: `/out/${n}.jpg`, action: "copy" }));
    const answer = JSON.stringify([
      // What the overwrite rule moved aside is no file of the plan.
      { fromPath: "/out/a.jpg", toPath: "/aside/a.jpg", action: "aside" },
      { fromPath: "/lib/a.jpg", toPath: "/out/a.jpg", action: "copy" },
      { fromPath: "/lib/b.jpg", toPath: "/out/b.jpg", action: "copy" },
      { fromPath: "/out/a.jpg", toPath: "/out/a.xmp", action: "sidecar" },
    ]);
    expect(appliedCounts(answer, 3)).toEqual({ operations: 3, copied: 2, movedAside: 1 });
    expect(sidecarCounts(answer, page)).toEqual({ written: 1, skipped: 1 });
    expect(sidecarCounts("not json", page)).toEqual({ written: 0, skipped: 0 });
  });
});

describe("presets", () => {
  it("round-trip without the selection", () => {
    const text = presetCriteriaJson({
      scopeTab: "selected",
      mediaFilter: { mediaType: "video", idIn: [1, 2] },
      collision: "skip",
      albumFolder: " Trip ",
      fileNamePattern: " {date} ",
    });
    expect(JSON.parse(text)).toEqual({ v: 2, scopeTab: "selected", mediaFilter: { mediaType: "video" }, collision: "skip", albumFolder: "Trip", fileNamePattern: "{date}" });
    expect(readPresetCriteria(text)).toEqual({ scopeTab: "selected", mediaFilter: { mediaType: "video" }, collision: "skip", albumFolder: "Trip", fileNamePattern: "{date}" });
  });

  it.each(["not json", "[]", '{"scopeTab":"all","collision":"rename"}', '{"mediaFilter":{},"collision":"rename"}', '{"mediaFilter":{},"scopeTab":"all"}'])(
    "refuses %s",
    (text) => {
      expect(readPresetCriteria(text)).toBeNull();
    },
  );

  it("treats missing texts as empty", () => {
    expect(readPresetCriteria('{"mediaFilter":{},"scopeTab":"place","collision":"rename","albumFolder":3}')).toMatchObject({ albumFolder: "", fileNamePattern: "" });
  });
});

describe("styles and summary", () => {
  it("names the style of a pattern, or custom", () => {
    expect(styleIdOf("{country}/{year}-{month}", kFolderStyles)).toBe("place");
    expect(styleIdOf("{camera}", kFolderStyles)).toBe("custom");
  });

  it("tags what narrows the export, or what it is", () => {
    const base = { scope: "person" as ScopeTab, selectedCount: 0, people, labelName: (s: string) => s.toUpperCase(), folderStyleTitle: "By year & month", t };
    expect(summaryTags({ ...base, criteria: { userTag: "paris", smartLabel: "beach", capturedAfter: "2024-02-01", personIds: [4, 9] } })).toEqual([
      "paris",
      "BEACH",
      "2024",
      "Anna · Leo",
    ]);
    expect(summaryTags({ ...base, scope: "selected", selectedCount: 2, criteria: {} })).toEqual(["2 selected"]);
    expect(summaryTags({ ...base, criteria: {} })).toEqual(["Local", "Copy-only", "By year & month"]);
  });
});
