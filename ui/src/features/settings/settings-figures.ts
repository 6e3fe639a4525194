// The settings screen's rules: its search, the drive count, the face preset shown,
// folder names, and the patches some controls write.

import { technicalCause } from "@/lib/technical-cause";
import type { AiPrefetchStatus, AppSettings } from "@/types/records";

// Why the on-device AI is not ready once its preparation has ended: the text that says
// what is missing and what to do (its key), and the technical cause; null while it is
// ready or being prepared, or when nothing failed.
export interface AiSetupProblem {
  body: "people.pythonMissingBody" | "people.packagesMissingBody" | "people.modelsMissingBody" | "settings.sceneModelsMissingBody";
  cause: string;
}

export function aiSetupProblem(status: AiPrefetchStatus | null): AiSetupProblem | null {
  if (!status || status.running || !status.lastError) return null;
  const cause = technicalCause(status.lastError);
  if (!status.pythonReady) return { body: status.pythonMissing ? "people.pythonMissingBody" : "people.packagesMissingBody", cause };
  if (!status.faceReady) return { body: "people.modelsMissingBody", cause };
  if (!status.clipReady) return { body: "settings.sceneModelsMissingBody", cause };
  return null;
}

export type SectionId = "summary" | "folders" | "privacy" | "performance" | "language" | "people" | "safety";

// Whether a section stays visible for the search text: its two match words, joined
// by a blank, contain the text (case ignored); a blank search shows every section.
export function sectionMatches(search: string, words: [string, string]): boolean {
  const needle = search.trim().toLowerCase();
  if (needle === "") return true;
  return `${words[0]} ${words[1]}`.toLowerCase().includes(needle);
}

// The distinct drives among the folders: "X:" for a drive-letter path, else the first
// character; at least one.
export function driveCount(roots: string[]): number {
  const drives = new Set(roots.map((root) => (/^[a-zA-Z]:/.test(root) ? root.slice(0, 2).toUpperCase() : root.slice(0, 1))));
  return Math.max(1, drives.size);
}

// A folder's last path segment.
export function folderName(path: string): string {
  const trimmed = path.replace(/[\\/]+$/, "");
  const parts = trimmed.split(/[\\/]/);
  return parts[parts.length - 1] || path;
}

export const kFacePresets = [
  { id: "loose", value: 0.28, key: "settings.faceLoose" },
  { id: "recommended", value: 0.35, key: "settings.faceRecommended" },
  { id: "strict", value: 0.45, key: "settings.faceStrict" },
] as const;

// The preset nearest the threshold; on a tie the earlier one.
export function nearestFacePreset(threshold: number): (typeof kFacePresets)[number]["id"] {
  let best: (typeof kFacePresets)[number] = kFacePresets[0];
  for (const preset of kFacePresets) {
    if (Math.abs(preset.value - threshold) < Math.abs(best.value - threshold) - 1e-12) best = preset;
  }
  return best.id;
}

export type PerformanceCard = "background" | "balanced" | "performance";

export function performanceCard(mode: string): PerformanceCard {
  return mode === "background" || mode === "performance" ? mode : "balanced";
}

export const kPerformanceKeys: Record<PerformanceCard, [string, string]> = {
  background: ["settings.perfQuiet", "settings.perfQuietBody"],
  balanced: ["settings.perfBalanced", "settings.perfBalancedBody"],
  performance: ["settings.perfFast", "settings.perfFastBody"],
};

// Turning local scanning off also turns off what depends on it, in one save; turning
// it on leaves them as they are.
export function localScanningPatch(on: boolean): Partial<AppSettings> {
  return on ? { localPhotoScanning: true } : { localPhotoScanning: false, faceGroupingEnabled: false, sceneAnalysisEnabled: false };
}

export function pausedPatch(paused: string[], path: string): Partial<AppSettings> {
  return { pausedLibraryRoots: paused.includes(path) ? paused.filter((p) => p !== path) : [...paused, path] };
}

// What "Restore defaults" writes. Region, date format, language, the agreement and
// onboarding flags and the theme keep their values; library folders are not touched.
// Online place look-ups go back off, as on the first run: nothing leaves the computer
// until the user turns them on.
export const kRestoredDefaults: Partial<AppSettings> = {
  performanceMode: "balanced",
  faceMatchThreshold: 0.35,
  faceMinDetectionScore: 0.85,
  calendarUseMtimeFallback: false,
  placeNamesOnlineLookup: false,
  localPhotoScanning: true,
  faceGroupingEnabled: true,
  sceneAnalysisEnabled: true,
  advancedTools: false,
  consumerSimpleMode: true,
  fileWatcherEnabled: true,
  separateUtilityCaptures: true,
  placesMapMode: "auto",
  pausedLibraryRoots: [],
};

// Both merge fields as base-10 integers, or null when either is not one.
export function mergeIds(keep: string, remove: string): { keepId: number; removeId: number } | null {
  const keepId = Number.parseInt(keep, 10);
  const removeId = Number.parseInt(remove, 10);
  return Number.isNaN(keepId) || Number.isNaN(removeId) ? null : { keepId, removeId };
}
