// The records exchanged with the core, in the JSON form the core writes (camelCase
// keys). Optional values arrive as null; the front end sends absent filter fields by
// leaving their keys out.

export interface MediaItem {
  id: number;
  filePath: string;
  fileName: string;
  fileSize?: number | null;
  fileHash?: string | null;
  mediaType: string;
  width?: number | null;
  height?: number | null;
  capturedAt?: string | null;
  gpsLat?: number | null;
  gpsLon?: number | null;
  cameraMake?: string | null;
  cameraModel?: string | null;
  lens?: string | null;
  iso?: number | null;
  aperture?: number | null;
  shutterSpeed?: string | null;
  focalLength?: number | null;
  durationSecs?: number | null;
  thumbnailPath?: string | null;
  phash?: string | null;
  blurScore?: number | null;
  aestheticScore?: number | null;
  sceneTags?: string | null;
  indoorOutdoor?: string | null;
  faceCount?: number | null;
  transcript?: string | null;
  placeCountry?: string | null;
  placeCity?: string | null;
  indexedAt?: string | null;
  modifiedAt?: string | null;
  isProtected?: boolean;
  curationLabel?: string | null;
  cleanupReviewedAt?: number | null;
  highlightScore?: number | null;
  isDuplicateExtra?: boolean;
  captureKind?: string | null;
}

export interface MediaFilter {
  mediaType?: string | null;
  indoorOutdoor?: string | null;
  minBlur?: number | null;
  maxBlur?: number | null;
  minAesthetic?: number | null;
  hasPeople?: boolean | null;
  personId?: number | null;
  personIds?: number[];
  placeCountry?: string | null;
  placeCity?: string | null;
  capturedAfter?: string | null;
  capturedBefore?: string | null;
  userTag?: string | null;
  smartLabel?: string | null;
  minVideoSizeBytes?: number | null;
  minDurationSecs?: number | null;
  isProtected?: boolean | null;
  curationLabel?: string | null;
  idIn?: number[];
  captureKind?: string | null;
  excludeCaptureKinds?: string[];
}

export interface MediaQuery {
  offset: number;
  limit: number;
  sortBy: string;
  ascending: boolean;
  filter: MediaFilter;
}

// A search of the library box: the items whose name, transcript, scene labels or user
// tags hold the text, and the image search's hits.
export interface MediaSearch {
  text: string;
  hits?: number[];
}

// One place of the map: the items of its text ("" for located items without one) at
// these cells (latitude and longitude in tenths of a degree), and with `named` the
// items of that text without a position.
export interface MapPlace {
  text: string;
  cells?: number[][];
  named?: boolean;
}

// What a paged media grid lists: the media that pass the filter, narrowed to one folder
// group of the folders view, to one calendar day, to a search's matches, to the items
// on the map or one place of it, or to a day of the year ("MM-DD") in any year.
export interface MediaScope {
  filter?: MediaFilter;
  folder?: string | null;
  day?: string | null;
  useMtimeFallback?: boolean;
  // Only items the calendar dates: without useMtimeFallback, those dated only by their
  // file's time are left out, as the calendar's counts leave them out.
  calendarDates?: boolean;
  search?: MediaSearch;
  place?: MapPlace;
  placed?: boolean;
  monthDay?: string;
}

export interface MediaMonthPageQuery {
  month: string;
  sortBy: string;
  ascending: boolean;
  offset: number;
  limit: number;
  scope: MediaScope;
}

export interface MediaFoldersQuery {
  sortBy: string;
  ascending: boolean;
  filter: MediaFilter;
}

// The folder groups of these labels, each counted whole; labels of files outside every
// library folder are left out (the whole count finds those).
export interface MediaFolderPageQuery extends MediaFoldersQuery {
  labels: string[];
}

// How many items of a scope one capture month holds ("0000-00": no capture time).
export interface MediaMonthCount {
  month: string;
  count: number;
  videos: number;
}

// The first months of a scope in the grid's order, each counted whole, asked for until
// they hold at least `atLeast` items.
export interface MediaFirstMonthsQuery {
  scope: MediaScope;
  oldestFirst: boolean;
  atLeast: number;
}

// Those months; `complete` when no month of the scope is left out.
export interface MediaFirstMonths {
  months: MediaMonthCount[];
  complete: boolean;
}

// A folder group: its label, its size and the thumbnails of its first items.
export interface MediaFolderGroup {
  label: string;
  count: number;
  thumbnails: (string | null)[];
}

// What the items matching a filter weigh: how many, the sum of the sizes known, and how
// many have a size.
export interface MediaTotals {
  count: number;
  totalBytes: number;
  sizedCount: number;
}

export interface AppSettings {
  onboardingDone: boolean;
  performanceMode: string;
  theme: string;
  language: string;
  faceMatchThreshold: number;
  calendarUseMtimeFallback: boolean;
  placeNamesOnlineLookup: boolean;
  localPhotoScanning: boolean;
  faceGroupingEnabled: boolean;
  sceneAnalysisEnabled: boolean;
  advancedTools: boolean;
  consumerSimpleMode: boolean;
  region: string;
  dateFormat: string;
  eulaAccepted: boolean;
  fileWatcherEnabled: boolean;
  separateUtilityCaptures: boolean;
  placesMapMode: string;
  pausedLibraryRoots: string[];
  faceMinDetectionScore: number;
}

export interface ScanProgress {
  sessionId: string;
  phase: string;
  done: number;
  total: number;
  currentPath: string;
  itemsPerSec: number | null;
  // The code of an enrichment status whose English text is currentPath; null (or
  // absent) when currentPath is a file's path.
  code?: string | null;
}

export interface ScanSeeded {
  sessionId: string;
  total: number;
}

export interface ScanDone {
  sessionId: string;
  discovered: number;
  indexedOk: number;
  indexedFailed: number;
  // Library folders the scan could not find; their items stay in the library.
  missingRoots?: string[];
  // Other folders out of reach whose items stay: a drive away from its mount point, a
  // folder moved or deleted with files the scan did not find elsewhere.
  outOfReach?: string[];
}

export interface EnrichmentDone {
  sessionId: string;
  ok: boolean;
  error?: string | null;
  mediaTotal?: number | null;
  photosTotal?: number | null;
  facesRan?: number | null;
  clipRan?: number | null;
  placesRan?: number | null;
  matchedFaces?: number | null;
  // Present only where a step failed for some items: how many, and the first cause.
  facesFailed?: number;
  facesFailure?: string;
  clipFailed?: number;
  clipFailure?: string;
  placesFailed?: number;
  placesFailure?: string;
  // Items that needed an online place look-up while online look-ups are off.
  placesOffline?: number;
}

export interface DupAnalyzeProgress {
  phase: string;
  current: number;
  total: number;
}

export interface AiPrefetchStatus {
  running: boolean;
  faceReady: boolean;
  clipReady: boolean;
  pythonReady: boolean;
  lastError: string | null;
  pythonMissing: boolean;
}

export interface ModelDownloadProgress {
  label: string;
  bytesDone: number;
  bytesTotal: number | null;
  phase: string;
}

// When an item was taken: "camera" when capturedAt is the camera's wall-clock time
// (its digits are the time where it was taken), with the zone the camera wrote when it
// did ("+02:00"); "instant" when capturedAt is a moment in UTC (a file's time, a
// video's recording time).
export interface CaptureTime {
  capturedAt: string | null;
  clock: string;
  offset: string | null;
}

// A catalogued file whose picture could not be read, and the reader's reason.
export interface UnreadableFile {
  id: number;
  filePath: string;
  reason: string;
}

// How many files could not be read, and the first of them by path.
export interface UnreadableFiles {
  total: number;
  files: UnreadableFile[];
}

export interface HomeStats {
  mediaCount: number;
  photoCount: number;
  videoCount: number;
  duplicateExtraFiles: number;
  blurryPhotoCount: number;
  missingDateCount: number;
  unnamedFacesCount: number;
  momentsLabelCount: number;
  topPlaces: [string, number][];
  topScenes: [string, number][];
  libraryHealthScore: number;
}

export interface DiskUsage {
  usedBytes: number;
  totalBytes: number;
}

export interface CalendarBounds {
  min: string;
  max: string;
}

export interface CalendarDayCount {
  date: string;
  count: number;
}

export interface RemoveFolderResult {
  removedFromList: boolean;
  purgedMediaCount: number;
}

export interface DuplicateGroup {
  id: string;
  items: MediaItem[];
  bestId: number | null;
  reason: string;
  // How alike the members are: "high", "medium" or "low".
  confidence: string;
}

// A member of a duplicate group as the outline gives it: MediaItem's keys that the
// figures and the list of stacks read.
export interface DuplicateMember {
  id: number;
  fileSize: number | null;
  isProtected: boolean;
}

// A duplicate group with its members outlined: the same group, id included, as the
// whole groups of the same state of the library.
export interface DuplicateOutline {
  id: string;
  items: DuplicateMember[];
  bestId: number | null;
  reason: string;
  confidence: string;
}

export interface PersonSummary {
  id: number;
  displayName: string;
  faceCount: number;
  socialCategory?: string;
}

export interface TrombinoscopeRow {
  rowKind: "named" | "unnamed_cluster" | string;
  personId: number | null;
  displayName: string | null;
  faceCount: number;
  representativeFaceId: number;
  mediaItemId: number;
  filePath: string;
  thumbnailPath: string | null;
  mediaType: string;
  width: number | null;
  height: number | null;
  bbox: number[];
  faceInstanceIds: number[];
  facePreviewPath: string | null;
  socialCategory?: string;
}

// The people overview as the groups kept in the core show it at once: faces that came
// since they were grouped are left out until the overview groups them; `complete` when
// none was, and the overview itself need not be asked for.
export interface KeptTrombinoscope {
  rows: TrombinoscopeRow[];
  complete: boolean;
}

export interface FaceRecord {
  id: number;
  mediaItemId: number;
  bbox: number[];
  personId: number | null;
  personName: string | null;
  matchConfidence: number | null;
  facePreviewPath: string | null;
  sourceFrameSecs?: number;
}

export interface FaceIndexResult {
  count: number;
  framePreviewPath: string | null;
  indexedFrameSecs: number | null;
}

export interface FaceModelsStatus {
  yunet: boolean;
  recognizer: boolean;
}

export interface ManualPersonLink {
  personId: number;
  displayName: string;
}

export interface CoOccurringPerson {
  personId: number;
  displayName: string;
  sharedMediaCount: number;
}

export interface PlaceCoordinate {
  label: string;
  lat: number;
  lon: number;
}

export interface SortTemplate {
  id: string;
  label: string;
  pattern: string;
}

export interface SortPlanEntry {
  fromPath: string;
  toPath: string;
  action: string;
}

export interface OperationManifestSummary {
  id: string;
  createdAt: string;
  action: string;
  // The files the operation copied, moved or archived itself.
  fileCount: number;
  // Files that stood where it placed one and were moved into the archive (overwrite).
  movedAsideCount: number;
  canUndo: boolean;
  undone: boolean;
  // Undone, but some of the files that came back still wait for their catalogue
  // entries, which the core puts back at the next file operation or start.
  partlyUndone: boolean;
}

// A part of a file operation's work on the catalogue that waits until later.
export interface FileOperationWarning {
  text: string;
}

export interface CleanupRecipe {
  description: string;
  id: string;
  metric: number;
  title: string;
}

export interface CleanupHubStats {
  blurryCount: number;
  blurryBytes: number;
  largeVideoCount: number;
  largeVideoBytes: number;
}

export interface CleanupProgress {
  reviewed: number;
  archived: number;
  lastAt: number | null;
}

export interface ExportPreset {
  id: number;
  name: string;
  pattern: string;
  criteriaJson: string;
  createdAt: number;
  updatedAt: number;
}

export interface TripCluster {
  id: string;
  title: string;
  startAt: string | null;
  endAt: string | null;
  mediaIds: number[];
  centroidLat: number;
  centroidLon: number;
  placeLabel: string | null;
  itemCount: number;
}

export interface EventAlbum {
  id: string;
  title: string;
  startAt: string | null;
  endAt: string | null;
  mediaIds: number[];
  score: number;
  placeLabel: string | null;
  itemCount: number;
}

export type MemoryKind = "timeline" | "places" | "moments" | "trips" | "events";

// One memory bucket as the core counts it over the whole catalogue.
export interface MemoryBucketSummary {
  // Also the key its chosen cover is stored under.
  id: string;
  kind: MemoryKind;
  monthKey: string | null;
  sceneLabel: string | null;
  placeKey: string | null;
  // Trips and events: the core's title.
  title: string | null;
  itemCount: number;
  photoCount: number;
  videoCount: number;
  faceCount: number;
  firstCapturedAt: string | null;
  lastCapturedAt: string | null;
  placeLabel: string | null;
  score: number | null;
  // Trips and events: their media, in capture order.
  mediaIds: number[];
  // The cover, then up to three more.
  covers: MediaItem[];
}

export interface MemoryBucketPage {
  buckets: MemoryBucketSummary[];
  // How many buckets of the kind there are before the list is cut (timeline: on this
  // page).
  total: number;
  // Timeline: the beforeMonth of the next, older page; null at the end.
  nextBeforeMonth: string | null;
}

export interface MemoryBucketMediaQuery {
  kind: MemoryKind;
  monthKey?: string | null;
  sceneLabel?: string | null;
  placeKey?: string | null;
  mediaIds?: number[];
  filter?: MediaFilter;
  offset: number;
  limit: number;
}

// Items taken at one place: with a position, one cell of it at the items' mean position.
export interface PlaceSpot {
  place: string;
  lat: number | null;
  lon: number | null;
  count: number;
}

export interface MemoryPlaces {
  placeCount: number;
  spots: PlaceSpot[];
}

// The map's places over every placed item the filter keeps, and its travel records.
export interface MapPlaces {
  spots: PlaceSpot[];
  northernmost: MediaItem | null;
  southernmost: MediaItem | null;
  easternmost: MediaItem | null;
  westernmost: MediaItem | null;
}

export interface PeopleFigures {
  faceCount: number;
  unnamedFaceCount: number;
  photosWithFaces: number;
}

export type EnrichmentMode = "full" | "places" | "people" | "scenes";

// An update the updater offers.
export interface UpdateInfo {
  version: string;
  currentVersion: string;
  date: string | null;
  body: string | null;
}

// Payload of "shell-dialog": one of the shell's message boxes (OK) or questions (Yes
// and No), shown in the page where the shell has no window of its own (the browser
// door), until the page answers it.
export interface ShellDialog {
  id: number;
  kind: "info" | "warning" | "error";
  title: string;
  message: string;
  question: boolean;
}

// Payload of "shell-dialog-closed": the box was answered (here or in another page),
// true for OK and Yes; null when no page answered it.
export interface ShellDialogClosed {
  id: number;
  answer: boolean | null;
}

// The answer to opening a box in the page (POST /dialog/open): the box to wait for, or
// (not waiting) the answer given already.
export interface ShellDialogOpened {
  id: number;
  waiting: boolean;
  answer: boolean | null;
}

// Payload of "updater-progress": bytes received so far, and the download's length
// when the server told it.
export interface UpdateProgress {
  downloaded: number;
  total: number | null;
}
