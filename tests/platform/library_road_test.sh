#!/usr/bin/env bash
# The library's main road through `sorvi invoke`, against a fresh data directory and a
# library made here: library folders, a scan, the media queries, calendar, map and
# statistics, incremental indexing, settings, the library profile and the scene
# taxonomy, and the exact rejection texts of these commands.
# Usage: library_road_test.sh PATH_TO_SORVI
set -euo pipefail
sorvi=$1
source "$(dirname "$0")/../testing/invoke_checks.sh"

# ---- The library: photos with capture times (two placed by GPS, one also named by its
# XMP place fields), a screenshot-sized PNG and a short video, the last two dated by
# their file times.
library=$work/library
mkdir -p "$library"
photo() {  # photo NAME COLOUR EXIFTOOL_ARGS...
  local file=$library/$1
  /usr/bin/convert -size 64x48 "xc:$2" "$file"
  shift 2
  exiftool -q -overwrite_original "$@" "$file"
}
photo beach.jpg skyblue -DateTimeOriginal='2023:07:14 10:30:00' \
  -GPSLatitude=60.17 -GPSLatitudeRef=N -GPSLongitude=24.94 -GPSLongitudeRef=E \
  -XMP-photoshop:City=Helsinki -XMP-photoshop:Country=Finland
photo forest.jpg darkgreen -DateTimeOriginal='2023:07:14 15:00:00' \
  -GPSLatitude=64.1 -GPSLatitudeRef=N -GPSLongitude=21.9 -GPSLongitudeRef=W
photo snow.jpg white -DateTimeOriginal='2024:01:02 09:00:00'
/usr/bin/convert -size 1170x2532 xc:white "$library/screen.png"
ffmpeg -loglevel error -f lavfi -i testsrc=duration=1:size=160x120:rate=10 -pix_fmt yuv420p \
  "$library/clip.mp4"
TZ=UTC touch -d '2022-03-04 12:00:00' "$library/screen.png"
TZ=UTC touch -d '2022-03-04 11:00:00' "$library/clip.mp4"

# ---- Library folders and the scan ------------------------------------------------------
answers "add folder" add_library_folder "{\"path\":\"$library\"}" null
answers "add it again" add_library_folder "{\"path\":\"$library\"}" null
answers "add another" add_library_folder '{"path":"/elsewhere"}' null
answers "list folders" list_library_folders '{}' "[\"$library\",\"/elsewhere\"]"
usage=$(invoke disk_usage_for_roots)
check "disk usage has a total" yes \
  "$(jq -r 'if .totalBytes > 0 and .usedBytes <= .totalBytes then "yes" else . end' <<<"$usage")"

# The scan's video tool may talk on standard error; only the events matter here.
events=$(invoke --events --wait-event scan-done --timeout-ms 120000 start_scan \
  "{\"paths\":[\"$library\"],\"sessionId\":\"road\"}" 2>/dev/null)
# Events are printed as they are emitted, so the scan's first ones may come before the
# command's own answer: the answer is the one line that is not an event.
check "scan answers its session" '"road"' "$(jq -c 'select(type != "object" or (has("event") | not))' <<<"$events")"
check "scan done" '{"sessionId":"road","discovered":5,"indexedOk":5,"indexedFailed":0,"missingRoots":[],"outOfReach":[]}' \
  "$(jq -c 'select(.event? == "scan-done") | .payload' <<<"$events")"

# ---- Media queries, calendar, map, statistics --------------------------------------------
names() { jq -c '[.[].fileName]'; }
page() {  # page FILTER_JSON [ASCENDING]: the names of a filtered page
  invoke get_media_filtered \
    "{\"req\":{\"offset\":0,\"limit\":50,\"sortBy\":\"captured_at\",\"ascending\":${2:-false},\"filter\":$1}}" |
    names
}
answers "media count" get_media_count '{}' 5
check "no filter" '["snow.jpg","forest.jpg","beach.jpg","screen.png","clip.mp4"]' "$(page '{}')"
check "date range" '["beach.jpg","forest.jpg"]' \
  "$(page '{"capturedAfter":"2023-07-01","capturedBefore":"2023-07-31"}' true)"
check "media type" '["clip.mp4"]' "$(page '{"mediaType":"video"}')"
check "place" '["beach.jpg"]' "$(page '{"placeCountry":"finland"}')"
# The screenshot and the clip have no capture time in their metadata: the calendar
# places them by their file times only when asked to.
answers "day counts" get_calendar_range_counts \
  '{"req":{"start":"2022-01-01","endExclusive":"2024-01-01"}}' \
  '[{"date":"2023-07-14","count":2}]'
answers "day counts by file date" get_calendar_range_counts \
  '{"req":{"start":"2022-01-01","endExclusive":"2024-01-01","useMtimeFallback":true}}' \
  '[{"date":"2022-03-04","count":2},{"date":"2023-07-14","count":2}]'
answers "calendar bounds" get_library_calendar_bounds '{"req":{}}' \
  '{"min":"2023-07-14","max":"2024-01-02"}'
answers "calendar bounds by file date" get_library_calendar_bounds '{"req":{"useMtimeFallback":true}}' \
  '{"min":"2022-03-04","max":"2024-01-02"}'
answers "undated by metadata" get_calendar_undated_count '{"filter":{}}' 2
check "a day's list" '["beach.jpg","forest.jpg"]' "$(invoke get_media_for_calendar_date \
  '{"req":{"date":"2023-07-14","sortBy":"captured_at","ascending":true,"offset":0,"limit":10}}' |
  names)"
check "map items" '["forest.jpg","beach.jpg"]' "$(invoke get_media_for_map_cmd | names)"
stats=$(invoke home_stats)
check "home stats" '[5,4,1,2,[["Helsinki",1]],100]' \
  "$(jq -c '[.mediaCount,.photoCount,.videoCount,.missingDateCount,.topPlaces,.libraryHealthScore]' \
    <<<"$stats")"
beach_id=$(invoke get_media_filtered \
  '{"req":{"offset":0,"limit":1,"sortBy":"","ascending":false,"filter":{"placeCity":"Helsinki"}}}' |
  jq '.[0].id')
check "item by id" '["beach.jpg","2023-07-14T10:30:00+00:00","Helsinki"]' \
  "$(invoke get_media_item_by_id_cmd "{\"id\":$beach_id}" | jq -c '[.fileName,.capturedAt,.placeCity]')"
answers "unknown item" get_media_item_by_id_cmd '{"id":987654}' null

# ---- Incremental indexing -----------------------------------------------------------------
photo new.jpg orange -DateTimeOriginal='2024:02:03 08:00:00'
answers "index a new file" incremental_scan_paths \
  "{\"paths\":[\"$library/new.jpg\",\"$library/missing.jpg\",\"$library\"]}" 1
answers "media count after" get_media_count '{}' 6

# ---- Settings, profile, taxonomy ------------------------------------------------------
defaults=$(invoke get_settings)
check "default threshold" 0.35 "$(jq .faceMatchThreshold <<<"$defaults")"
check "default map mode" '"auto"' "$(jq .placesMapMode <<<"$defaults")"
changed=$(jq -c '.faceMatchThreshold = 3 | .theme = "light" | .placesMapMode = "flat"
                 | .faceGroupingEnabled = false' <<<"$defaults")
answers "save settings" save_settings "{\"settings\":$changed}" null
check "settings come back clamped" \
  "$(jq -c '.faceMatchThreshold = 0.95' <<<"$changed")" "$(invoke get_settings)"
answers "library profiles" list_library_profiles_cmd '{}' '[{"id":1,"name":"Main library","slug":"main"}]'
answers "taxonomy" get_smart_label_taxonomy '{}' \
  '["wedding","birthday","concert","graduation","funeral","beach","pool_resort","hiking","skiing","camping","city_break","transit_car","transit_train","on_water","flight","dining","nightlife","sports_fitness","home_cozy","pets_animals","screenshot_ui","document_scan","technical_reference"]'

# ---- Refusals of the commands themselves ------------------------------------------------
rejects "people without face grouping" start_library_enrichment '{"sessionId":"e1","mode":"people"}' \
  "Turn on local photo scanning and face grouping in Settings to find people."
rejects "purge of the root" remove_library_folder '{"path":"/","purgeIndex":true}' \
  "refusing to purge a blank or root-only library folder: it would remove every media item"

# ---- Rejected arguments, one sample per command -----------------------------------------
rejects "add_library_folder without path" add_library_folder '{}' \
  'invalid args `path` for command `add_library_folder`: command add_library_folder missing required key path'
rejects "remove_library_folder purgeIndex" remove_library_folder '{"path":"/x","purgeIndex":"yes"}' \
  'invalid args `purgeIndex` for command `remove_library_folder`: invalid type: string "yes", expected a boolean'
rejects "start_scan paths" start_scan '{"paths":"/x","sessionId":"s"}' \
  'invalid args `paths` for command `start_scan`: invalid type: string "/x", expected a sequence'
rejects "start_scan sessionId" start_scan '{"paths":[]}' \
  'invalid args `sessionId` for command `start_scan`: command start_scan missing required key sessionId'
rejects "start_library_enrichment mode" start_library_enrichment '{"sessionId":"s","mode":"fast"}' \
  'invalid args `mode` for command `start_library_enrichment`: unknown variant `fast`, expected one of `full`, `places`, `people`, `scenes`'
rejects "incremental_scan_paths paths" incremental_scan_paths '{"paths":[1]}' \
  'invalid args `paths` for command `incremental_scan_paths`: invalid type: integer `1`, expected a string'
rejects "get_media_items ascending" get_media_items '{"offset":0,"limit":10,"sortBy":"name"}' \
  'invalid args `ascending` for command `get_media_items`: command get_media_items missing required key ascending'
rejects "get_media_filtered limit" get_media_filtered '{"req":{"offset":0,"sortBy":"","ascending":true}}' \
  'invalid args `req` for command `get_media_filtered`: missing field `limit`'
rejects "get_media_item_by_id_cmd id" get_media_item_by_id_cmd '{"id":"5"}' \
  'invalid args `id` for command `get_media_item_by_id_cmd`: invalid type: string "5", expected i64'
rejects "get_calendar_range_counts end" get_calendar_range_counts '{"req":{"start":"2024-01-01"}}' \
  'invalid args `req` for command `get_calendar_range_counts`: missing field `endExclusive`'
rejects "get_library_calendar_bounds req" get_library_calendar_bounds '{}' \
  'invalid args `req` for command `get_library_calendar_bounds`: command get_library_calendar_bounds missing required key req'
rejects "get_media_for_calendar_date date" get_media_for_calendar_date \
  '{"req":{"date":5,"sortBy":"","ascending":true,"offset":0,"limit":1}}' \
  'invalid args `req` for command `get_media_for_calendar_date`: invalid type: integer `5`, expected a string'
rejects "save_settings threshold" save_settings "{\"settings\":$(jq -c '.faceMatchThreshold = "high"' <<<"$defaults")}" \
  'invalid args `settings` for command `save_settings`: invalid type: string "high", expected f64'

# ---- Removing folders -------------------------------------------------------------------
answers "remove without purge" remove_library_folder "{\"path\":\"$library\"}" \
  '{"removedFromList":true,"purgedMediaCount":0}'
answers "media stay" get_media_count '{}' 6
answers "add it back" add_library_folder "{\"path\":\"$library\"}" null
answers "remove with purge" remove_library_folder \
  "{\"path\":\"$library\",\"purgeIndex\":true}" '{"removedFromList":true,"purgedMediaCount":6}'
answers "media gone" get_media_count '{}' 0
answers "remove the other" remove_library_folder '{"path":"/elsewhere","purgeIndex":true}' \
  '{"removedFromList":true,"purgedMediaCount":0}'
answers "no folders left" list_library_folders '{}' '[]'

exit $((failures > 0))
