// One typed wrapper per core command the interface calls. Each sends the camelCase
// argument object the command reads and resolves with its result or rejects with the
// core's error text; none retries or times out. Screens call these, never a command
// by name.

import { host, type ReadWhen } from "./host";
import type {
  AiPrefetchStatus,
  AppSettings,
  CalendarBounds,
  CalendarDayCount,
  CleanupHubStats,
  CleanupProgress,
  CleanupRecipe,
  CoOccurringPerson,
  DiskUsage,
  DuplicateGroup,
  DuplicateOutline,
  EnrichmentMode,
  EventAlbum,
  ExportPreset,
  FaceIndexResult,
  FaceModelsStatus,
  FaceRecord,
  CaptureTime,
  HomeStats,
  UnreadableFiles,
  KeptTrombinoscope,
  ManualPersonLink,
  MediaFilter,
  MediaFolderGroup,
  MediaTotals,
  MediaFoldersQuery,
  MediaFolderPageQuery,
  MediaItem,
  MediaFirstMonths,
  MediaFirstMonthsQuery,
  MediaMonthCount,
  MediaMonthPageQuery,
  MediaQuery,
  MemoryBucketMediaQuery,
  MemoryBucketPage,
  MemoryKind,
  MapPlaces,
  MemoryPlaces,
  MediaScope,
  OperationManifestSummary,
  PeopleFigures,
  PersonSummary,
  PlaceCoordinate,
  RemoveFolderResult,
  SortPlanEntry,
  SortTemplate,
  TripCluster,
  TrombinoscopeRow,
} from "@/types/records";

function call<T>(command: string, args: Record<string, unknown> = {}, signal?: AbortSignal, readWhen?: ReadWhen): Promise<T> {
  return host().invoke<T>(command, args, signal, readWhen);
}

// ---- Library folders, scans and enrichment ----------------------------------------

export const pickFolder = () => call<string | null>("pick_folder");
export const addLibraryFolder = (path: string) => call<null>("add_library_folder", { path });
export const listLibraryFolders = () => call<string[]>("list_library_folders");
export const removeLibraryFolder = (path: string, purgeIndex: boolean) =>
  call<RemoveFolderResult>("remove_library_folder", { path, purgeIndex });
export const startScan = (paths: string[], sessionId: string) =>
  call<string>("start_scan", { paths, sessionId });
export const startLibraryEnrichment = (sessionId: string, mode?: EnrichmentMode | null) =>
  call<string>("start_library_enrichment", { sessionId, mode: mode ?? null });
export const diskUsageForRoots = () => call<DiskUsage>("disk_usage_for_roots");

// ---- Media queries and statistics ---------------------------------------------------

export const getMediaFiltered = (req: MediaQuery) => call<MediaItem[]>("get_media_filtered", { req });
export const getMediaCount = () => call<number>("get_media_count");
export const getMapPlaces = (filter: MediaFilter) => call<MapPlaces>("get_map_places_cmd", { filter });

// The paged grids: a scope's months with their counts, one page of one month, every id
// of a scope, and the folder groups of the folders view.
export const getMediaMonths = (scope: MediaScope, signal?: AbortSignal) =>
  call<MediaMonthCount[]>("get_media_months", { req: scope }, signal);
export const getMediaFirstMonths = (req: MediaFirstMonthsQuery, signal?: AbortSignal) =>
  call<MediaFirstMonths>("get_media_first_months", { req }, signal);
export const getMediaMonthPage = (req: MediaMonthPageQuery) => call<MediaItem[]>("get_media_month_page", { req });
export const getMediaIds = (scope: MediaScope) => call<number[]>("get_media_ids", { req: scope });
export const getMediaFolders = (req: MediaFoldersQuery) => call<MediaFolderGroup[]>("get_media_folders", { req });
export const getMediaFolderLabels = (filter: MediaFilter) => call<string[]>("get_media_folder_labels", { filter });
export const getMediaFolderPage = (req: MediaFolderPageQuery) => call<MediaFolderGroup[]>("get_media_folder_page", { req });
export const getMediaTotals = (filter: MediaFilter) => call<MediaTotals>("get_media_totals", { filter });

export interface CalendarRangeArgs {
  start: string;
  endExclusive: string;
  filter?: MediaFilter;
  useMtimeFallback?: boolean;
}
export const getCalendarRangeCounts = (a: CalendarRangeArgs) =>
  call<CalendarDayCount[]>("get_calendar_range_counts", {
    req: {
      start: a.start,
      endExclusive: a.endExclusive,
      filter: a.filter ?? {},
      useMtimeFallback: a.useMtimeFallback ?? false,
    },
  });

// How many items of the filter have no capture date from their metadata (the calendar
// leaves them out unless it dates them by their file's time).
export const getCalendarUndatedCount = (filter: MediaFilter) => call<number>("get_calendar_undated_count", { filter });

export interface CalendarBoundsArgs {
  filter?: MediaFilter;
  useMtimeFallback?: boolean;
}
export const getLibraryCalendarBounds = (a: CalendarBoundsArgs = {}) =>
  call<CalendarBounds | null>("get_library_calendar_bounds", {
    req: { filter: a.filter ?? {}, useMtimeFallback: a.useMtimeFallback ?? false },
  });

export interface CalendarDateArgs {
  date: string;
  sortBy: string;
  ascending: boolean;
  offset?: number;
  limit?: number;
  filter?: MediaFilter;
  useMtimeFallback?: boolean;
}
export const getMediaForCalendarDate = (a: CalendarDateArgs) =>
  call<MediaItem[]>("get_media_for_calendar_date", {
    req: {
      date: a.date,
      sortBy: a.sortBy,
      ascending: a.ascending,
      offset: a.offset ?? 0,
      limit: a.limit ?? 50000,
      filter: a.filter ?? {},
      useMtimeFallback: a.useMtimeFallback ?? false,
    },
  });

export const getMediaItemById = (id: number) => call<MediaItem | null>("get_media_item_by_id_cmd", { id });
export const homeStats = () => call<HomeStats>("home_stats");
export const getCaptureTime = (mediaId: number) => call<CaptureTime>("get_capture_time_cmd", { mediaId });
export const listUnreadableFiles = (limit: number | null = null) =>
  call<UnreadableFiles>("list_unreadable_files_cmd", { limit });

// ---- Settings and taxonomy ---------------------------------------------------------

export const getSettings = () => call<AppSettings>("get_settings");
export const saveSettings = (settings: AppSettings) => call<null>("save_settings", { settings });
export const getSmartLabelTaxonomy = () => call<string[]>("get_smart_label_taxonomy");

// ---- Search, duplicates and AI -----------------------------------------------------

export const vectorSearch = (query: string, limit: number, signal?: AbortSignal) => call<number[]>("vector_search_cmd", { query, limit }, signal);
export const getDuplicateGroups = (nearThreshold: number, readWhen?: ReadWhen) =>
  call<DuplicateGroup[]>("get_duplicate_groups", { nearThreshold }, undefined, readWhen);
export const getDuplicateOutline = (nearThreshold: number, readWhen?: ReadWhen) =>
  call<DuplicateOutline[]>("get_duplicate_outline", { nearThreshold }, undefined, readWhen);
export const aiPrefetchStatus = () => call<AiPrefetchStatus>("ai_prefetch_status_cmd");
export const startAiPrefetch = () => call<null>("start_ai_prefetch_cmd");
export const runAiHeuristicBatch = (limit: number) => call<number>("run_ai_heuristic_batch", { limit });
export const runAiHeuristicOne = (mediaId: number) => call<MediaItem>("run_ai_heuristic_one", { mediaId });

// ---- Video -------------------------------------------------------------------------

export const previewVideoFrameAtSecs = (mediaId: number, secs: number) =>
  call<string>("preview_video_frame_at_secs", { mediaId, secs });
export const videoFilmstripPaths = (path: string, everySecs: number) =>
  call<string[]>("video_filmstrip_paths", { path, everySecs });

// ---- Faces and people --------------------------------------------------------------

export const faceEnsureModels = () => call<null>("face_ensure_models");
export const faceModelsStatus = () => call<FaceModelsStatus>("face_models_status");
// Photos send no frame time: the key is left out rather than sent empty.
export const faceIndexMedia = (mediaId: number, frameSecs: number | null, mergeWithExisting: boolean) =>
  call<FaceIndexResult>("face_index_media", frameSecs === null ? { mediaId, mergeWithExisting } : { mediaId, frameSecs, mergeWithExisting });
export const faceListForMedia = (mediaId: number) => call<FaceRecord[]>("face_list_for_media", { mediaId });
export const faceAssignName = (faceInstanceId: number, displayName: string) =>
  call<number>("face_assign_name", { faceInstanceId, displayName });
export const faceAssignNameBulk = (faceInstanceIds: number[], displayName: string) =>
  call<number>("face_assign_name_bulk", { faceInstanceIds, displayName });
export const faceReassignPersonDisplayName = (personId: number, displayName: string) =>
  call<number>("face_reassign_person_display_name", { personId, displayName });
export const faceListTrombinoscope = () =>
  call<TrombinoscopeRow[]>("face_list_trombinoscope", { unnamedLimit: null });
export const faceListTrombinoscopeKept = () =>
  call<KeptTrombinoscope | null>("face_list_trombinoscope_kept", { unnamedLimit: null });
export const faceListForPerson = (personId: number, limit: number | null) =>
  call<FaceRecord[]>("face_list_for_person", { personId, limit });
export const faceListByIds = (faceInstanceIds: number[]) =>
  call<FaceRecord[]>("face_list_by_ids", { faceInstanceIds });
export const faceSetAssignment = (faceInstanceId: number, personId: number | null) =>
  call<null>("face_set_assignment", { faceInstanceId, personId });
export const faceClearAssignment = (faceInstanceId: number) =>
  call<null>("face_clear_assignment", { faceInstanceId });
export const faceDeleteFaceInstances = (faceInstanceIds: number[]) =>
  call<null>("face_delete_face_instances", { faceInstanceIds });
export const faceMatchUnassigned = (limit: number) => call<number>("face_match_unassigned", { limit });
export const faceListPeople = () => call<PersonSummary[]>("face_list_people");
export const peopleFigures = (filter: MediaFilter) => call<PeopleFigures>("people_figures_cmd", { filter });
export const faceMergePeople = (keepId: number, removeId: number) =>
  call<null>("face_merge_people", { keepId, removeId });
export const faceDeletePerson = (personId: number) => call<null>("face_delete_person", { personId });
export const faceDeleteUnnamedCluster = (faceInstanceIds: number[]) =>
  call<null>("face_delete_unnamed_cluster", { faceInstanceIds });
export const faceSetPersonCover = (personId: number, mediaItemId: number | null) =>
  call<null>("face_set_person_cover", { personId, mediaItemId });
export const faceSetPersonSocialCategory = (personId: number, category: string | null) =>
  call<null>("face_set_person_social_category", { personId, category });
export const coOccurringPeople = (personId: number, limit: number | null) =>
  call<CoOccurringPerson[]>("co_occurring_people_cmd", { personId, limit });
export const mediaAssignPersonByName = (mediaItemId: number, displayName: string) =>
  call<number>("media_assign_person_by_name", { mediaItemId, displayName });
export const mediaRemovePersonLink = (mediaItemId: number, personId: number) =>
  call<null>("media_remove_person_link", { mediaItemId, personId });
export const mediaListManualPeople = (mediaItemId: number) =>
  call<ManualPersonLink[]>("media_list_manual_people", { mediaItemId });

// ---- Tags, protection, capture kinds, labels and sidecars -----------------------------

export const listUserTags = (mediaId: number) =>
  call<[number, string][]>("list_sorvi_user_tags_cmd", { mediaId });
export const addUserTag = (mediaId: number, tagValue: string) =>
  call<number>("add_sorvi_user_tag_cmd", { mediaId, tagValue });
// The tag on every listed item that lacks it; resolves with how many got it.
export const addUserTagToItems = (mediaIds: number[], tagValue: string) =>
  call<number>("add_sorvi_user_tag_batch_cmd", { mediaIds, tagValue });
export const removeUserTag = (rowId: number) => call<null>("remove_sorvi_user_tag_cmd", { rowId });
export const listUserTagSuggestions = (prefix: string, limit = 24) =>
  call<string[]>("list_sorvi_user_tag_suggestions_cmd", { prefix, limit });
export const setProtected = (mediaId: number, isProtected: boolean) =>
  call<null>("set_protected_cmd", { mediaId, protected: isProtected });
export const setMediaCaptureKind = (mediaId: number, kind: string) =>
  call<MediaItem>("set_media_capture_kind_cmd", { mediaId, kind });
export const setMediaCaptureKinds = (mediaIds: number[], kind: string) =>
  call<number>("set_media_capture_kind_batch_cmd", { mediaIds, kind });
export const setMediaSceneTags = (mediaId: number, labels: string[]) =>
  call<MediaItem>("set_media_scene_tags_cmd", { mediaId, labels });
export const writeXmpSidecarForMedia = (mediaId: number, keywords: string[]) =>
  call<null>("write_xmp_sidecar_for_media", { mediaId, keywords });

// ---- Places ------------------------------------------------------------------------

// Place look-ups are best effort: any failure reads as "no coordinates".
export const resolvePlaceCoordinates = (labels: string[]) =>
  call<PlaceCoordinate[]>("resolve_place_coordinates", { labels }).catch(() => [] as PlaceCoordinate[]);
export const listPlaceCountrySuggestions = (prefix: string, limit = 40) =>
  call<string[]>("list_place_country_suggestions_cmd", { prefix, limit });
export const listPlaceCitySuggestions = (prefix: string, country: string | null = null, limit = 40) =>
  call<string[]>("list_place_city_suggestions_cmd", { prefix, country, limit });

// ---- Sort plans, file operations and undo --------------------------------------------

export const getSortTemplates = () => call<SortTemplate[]>("get_sort_templates");

export interface BuildPlanArgs {
  pattern: string;
  destRoot: string;
  offset: number;
  limit: number;
  filter?: MediaFilter;
  fileNamePattern?: string | null;
  albumFolder?: string | null;
}
const trimmedOrNull = (text: string | null | undefined) => {
  const trimmed = text?.trim() ?? "";
  return trimmed === "" ? null : trimmed;
};
export const buildSortPlan = (a: BuildPlanArgs) =>
  call<SortPlanEntry[]>("build_sort_plan_cmd", {
    req: {
      pattern: a.pattern,
      destRoot: a.destRoot,
      offset: a.offset,
      limit: a.limit,
      filter: a.filter ?? {},
      fileNamePattern: trimmedOrNull(a.fileNamePattern),
      albumFolder: trimmedOrNull(a.albumFolder),
    },
  });
// Resolves with the JSON text of the applied operations, as the core answers it. With
// xmpSidecars the core also writes a sidecar of each source's tags beside each placed
// file where no file stands yet, listed as a "sidecar" operation.
export const applySortPlan = (entries: SortPlanEntry[], dryRun: boolean, collision = "rename", xmpSidecars = false) =>
  call<string>("apply_sort_plan_cmd", { req: { entries, dryRun, collision }, xmpSidecars });
export const archiveMediaPaths = (paths: string[]) =>
  call<string>("archive_media_paths", { paths, archiveParent: null });
export const undoManifest = (manifestId: string | null) => call<string>("undo_manifest", { manifestId });
export const listOperationManifests = (limit = 12) =>
  call<OperationManifestSummary[]>("list_operation_manifests", { limit });

// ---- Clean-up, recipes and export presets ----------------------------------------------

export const listCleanupRecipes = () => call<CleanupRecipe[]>("list_cleanup_recipes");
export const getCleanupHubStats = () => call<CleanupHubStats>("get_cleanup_hub_stats_cmd");
export const cleanupProgressGet = async (category: string): Promise<CleanupProgress> => {
  const [reviewed, archived, lastAt] = await call<[number, number, number | null]>(
    "cleanup_progress_get",
    { category },
  );
  return { reviewed, archived, lastAt };
};
export const cleanupProgressIncrement = (category: string, reviewedDelta: number, archivedDelta: number) =>
  call<null>("cleanup_progress_increment", { category, reviewedDelta, archivedDelta });
export const recordRecipeRun = (recipeId: string, ok: boolean, affectedCount: number, detail?: string | null) =>
  call<null>("record_recipe_run_cmd", { recipeId, ok, detail: detail ?? null, affectedCount });
export const listExportPresets = () => call<ExportPreset[]>("list_export_presets_cmd");
export const saveExportPreset = (name: string, pattern: string, criteriaJson: string) =>
  call<number>("save_export_preset_cmd", { name, pattern, criteriaJson });
export const deleteExportPreset = (id: number) => call<null>("delete_export_preset_cmd", { id });

// ---- Trips, events, memories and scores ------------------------------------------------

export const listTripClusters = () => call<TripCluster[]>("list_trip_clusters_cmd");
export const listEventAlbums = () => call<EventAlbum[]>("list_event_albums_cmd");
export const recomputeOrganizationScores = () => call<number>("recompute_organization_scores_cmd");
export const listMemoryBuckets = (kind: MemoryKind, filter: MediaFilter, beforeMonth: string | null = null) =>
  call<MemoryBucketPage>("list_memory_buckets_cmd", { req: { kind, filter, beforeMonth } });
export const listMemoryBucketMedia = (req: MemoryBucketMediaQuery) =>
  call<MediaItem[]>("list_memory_bucket_media_cmd", { req });
export const memoryPlaces = (filter: MediaFilter) => call<MemoryPlaces>("memory_places_cmd", { filter });
export const memoryBucketGetCoversBatch = (bucketIds: string[]) =>
  call<Record<string, number | null>>("memory_bucket_get_covers_batch_cmd", { payload: { bucketIds } });
export const memoryBucketSetCover = (bucketId: string, coverMediaId: number | null) =>
  call<null>("memory_bucket_set_cover_cmd", { payload: { bucketId, coverMediaId } });
