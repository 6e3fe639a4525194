import { describe, expect, it } from "vitest";
import { driveCount, folderName, kRestoredDefaults, localScanningPatch, mergeIds, nearestFacePreset, pausedPatch, sectionMatches } from "./settings-figures";

describe("sectionMatches", () => {
  const sections: Record<string, [string, string]> = {
    summary: ["summary", "stats"],
    folders: ["Folders & Library", "The folders Sorvi indexes."],
    performance: ["performance", "cpu"],
    people: ["people", "face"],
    safety: ["safety", ""],
  };
  const shown = (search: string) => Object.keys(sections).filter((id) => sectionMatches(search, sections[id]));

  it.each([
    ["", ["summary", "folders", "performance", "people", "safety"]],
    ["   ", ["summary", "folders", "performance", "people", "safety"]],
    ["cpu", ["performance"]],
    ["CPU ", ["performance"]],
    ["LIBRARY", ["folders"]],
    ["le fa", ["people"]],
    ["xyz", []],
  ])("%j shows %j", (search, want) => {
    expect(shown(search)).toEqual(want);
  });
});

describe("driveCount and folderName", () => {
  it.each([
    [[], 1],
    [["C:\\Photos", "c:\\More", "D:\\Pics"], 2],
    [["/home/a", "/mnt/b"], 1],
    [["/home/a", "E:\\x", "relative"], 3],
  ])("counts %j as %d drives", (roots, want) => {
    expect(driveCount(roots)).toBe(want);
  });

  it.each([
    ["/home/me/Pictures/", "Pictures"],
    ["D:\\Photos\\2024\\\\", "2024"],
    ["/", "/"],
  ])("names %s %s", (path, want) => {
    expect(folderName(path)).toBe(want);
  });
});

describe("face presets", () => {
  it.each([
    [0.315, "loose"],
    [0.35, "recommended"],
    [0.4, "recommended"],
    [0.5, "strict"],
    [0.15, "loose"],
  ])("%d shows %s", (threshold, want) => {
    expect(nearestFacePreset(threshold)).toBe(want);
  });
});

describe("patches", () => {
  it("turns off what depends on local scanning in the same save, and only that on its way back", () => {
    expect(localScanningPatch(false)).toEqual({ localPhotoScanning: false, faceGroupingEnabled: false, sceneAnalysisEnabled: false });
    expect(localScanningPatch(true)).toEqual({ localPhotoScanning: true });
  });

  it("pauses and resumes one folder", () => {
    expect(pausedPatch(["/a"], "/b")).toEqual({ pausedLibraryRoots: ["/a", "/b"] });
    expect(pausedPatch(["/a", "/b"], "/a")).toEqual({ pausedLibraryRoots: ["/b"] });
  });

  it("restores preferences but never the language, region, agreement or onboarding", () => {
    for (const kept of ["language", "region", "dateFormat", "eulaAccepted", "onboardingDone", "theme"]) expect(kRestoredDefaults).not.toHaveProperty(kept);
    expect(kRestoredDefaults).toMatchObject({ performanceMode: "balanced", faceMatchThreshold: 0.35, pausedLibraryRoots: [] });
    // Restoring never turns on what sends data off the computer.
    expect(kRestoredDefaults.placeNamesOnlineLookup).toBe(false);
  });

  it.each([
    ["12", "7", { keepId: 12, removeId: 7 }],
    ["12", "abc", null],
    ["", "7", null],
  ])("reads merge fields %j and %j as %j", (keep, remove, want) => {
    expect(mergeIds(keep, remove)).toEqual(want);
  });
});
