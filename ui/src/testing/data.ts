// Factories of valid records; each test overrides only the fields it is about.

import type { ExportState } from "@/features/export/export-state";
import type { AppSettings, HomeStats, MediaItem, MemoryBucketSummary, ScanProgress, TrombinoscopeRow } from "@/types/records";

export function makeSettings(overrides: Partial<AppSettings> = {}): AppSettings {
  return {
    onboardingDone: true,
    performanceMode: "balanced",
    theme: "dark",
    language: "en",
    faceMatchThreshold: 0.35,
    faceMinDetectionScore: 0.85,
    calendarUseMtimeFallback: false,
    placeNamesOnlineLookup: true,
    localPhotoScanning: true,
    faceGroupingEnabled: true,
    sceneAnalysisEnabled: true,
    advancedTools: false,
    consumerSimpleMode: true,
    region: "auto",
    dateFormat: "locale",
    eulaAccepted: true,
    fileWatcherEnabled: true,
    separateUtilityCaptures: true,
    placesMapMode: "auto",
    pausedLibraryRoots: [],
    ...overrides,
  };
}

export function makeItem(id: number, overrides: Partial<MediaItem> = {}): MediaItem {
  return {
    id,
    filePath: `/photos/img_${id}.jpg`,
    fileName: `img_${id}.jpg`,
    fileSize: 1000,
    mediaType: "photo",
    capturedAt: "2024-05-01T10:00:00",
    captureKind: "camera",
    isProtected: false,
    ...overrides,
  };
}

export function makeProgress(overrides: Partial<ScanProgress> = {}): ScanProgress {
  return { sessionId: "s1", phase: "index", done: 1, total: 10, currentPath: "/photos/a.jpg", itemsPerSec: 2, ...overrides };
}

export function makeHomeStats(overrides: Partial<HomeStats> = {}): HomeStats {
  return {
    mediaCount: 0,
    photoCount: 0,
    videoCount: 0,
    duplicateExtraFiles: 0,
    blurryPhotoCount: 0,
    missingDateCount: 0,
    unnamedFacesCount: 0,
    momentsLabelCount: 0,
    topPlaces: [],
    topScenes: [],
    libraryHealthScore: 0,
    ...overrides,
  };
}

export function makeTrombinoscopeRow(overrides: Partial<TrombinoscopeRow> = {}): TrombinoscopeRow {
  return {
    rowKind: "named",
    personId: 1,
    displayName: "Ann",
    faceCount: 1,
    representativeFaceId: 1,
    mediaItemId: 1,
    filePath: "/p/a.jpg",
    thumbnailPath: null,
    mediaType: "photo",
    width: 400,
    height: 300,
    bbox: [10, 10, 40, 40],
    faceInstanceIds: [],
    facePreviewPath: null,
    ...overrides,
  };
}

export function makeBucketSummary(overrides: Partial<MemoryBucketSummary> = {}): MemoryBucketSummary {
  return {
    id: "timeline:2024-05|beach",
    kind: "timeline",
    monthKey: "2024-05",
    sceneLabel: "beach",
    placeKey: null,
    title: null,
    itemCount: 1,
    photoCount: 1,
    videoCount: 0,
    faceCount: 0,
    firstCapturedAt: "2024-05-01T10:00:00",
    lastCapturedAt: "2024-05-01T10:00:00",
    placeLabel: null,
    score: null,
    mediaIds: [],
    covers: [],
    ...overrides,
  };
}

// The export screen's state as a fresh export starts.
export function makeExportState(overrides: Partial<ExportState> = {}): ExportState {
  return {
    criteria: {},
    pattern: "{year}/{year}-{month}",
    albumFolder: "",
    fileNamePattern: "",
    destination: "/out",
    collision: "rename",
    plan: [],
    sources: null,
    feedback: null,
    outcome: null,
    alsoXmp: false,
    dateRangeFocus: 0,
    selectionFocus: 0,
    busy: false,
    ...overrides,
  };
}
