#!/usr/bin/env bash
# The library's main road through `sorvi invoke`, against a fresh data directory:
# library folders, settings, the library profile and the scene taxonomy, the media
# queries and statistics, and the exact rejection texts of these commands.
# Usage: library_road_test.sh PATH_TO_SORVI
set -euo pipefail
sorvi=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home
unset XDG_DATA_HOME SORVI_DATA_DIR
data=$work/data

failures=0
check() {  # check NAME EXPECTED ACTUAL
  if [[ "$2" != "$3" ]]; then
    echo "FAIL $1: expected [$2], got [$3]" >&2
    failures=$((failures + 1))
  fi
}
invoke() { "$sorvi" invoke --data-dir "$data" "$@"; }
# answers NAME COMMAND ARGS_JSON EXPECTED: the call succeeds with exactly that JSON.
answers() {
  local out
  out=$(invoke "$2" "$3") || { check "$1" "$4" "(failed)"; return; }
  check "$1" "$4" "$out"
}
# rejects NAME COMMAND ARGS_JSON EXPECTED: the call fails with exactly that text.
rejects() {
  local err code
  set +e
  err=$(invoke "$2" "$3" 2>&1 >/dev/null)
  code=$?
  set -e
  check "$1 exit" 1 "$code"
  check "$1" "$4" "$err"
}

library=$work/library
mkdir -p "$library"

# ---- Library folders ------------------------------------------------------------------
answers "add folder" add_library_folder "{\"path\":\"$library\"}" null
answers "add it again" add_library_folder "{\"path\":\"$library\"}" null
answers "add another" add_library_folder '{"path":"/elsewhere"}' null
answers "list folders" list_library_folders '{}' "[\"$library\",\"/elsewhere\"]"
usage=$(invoke disk_usage_for_roots)
check "disk usage has a total" yes "$(jq -r 'if .totalBytes > 0 and .usedBytes <= .totalBytes then "yes" else . end' <<<"$usage")"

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
answers "remove without purge" remove_library_folder '{"path":"/elsewhere"}' \
  '{"removedFromList":true,"purgedMediaCount":0}'
answers "remove with purge" remove_library_folder "{\"path\":\"$library\",\"purgeIndex\":true}" \
  '{"removedFromList":true,"purgedMediaCount":0}'
answers "no folders left" list_library_folders '{}' '[]'

exit $((failures > 0))
