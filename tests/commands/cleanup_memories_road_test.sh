#!/usr/bin/env bash
# The clean-up hub and the memories through `sorvi invoke`, first on an empty data
# directory, then on a library made and scanned here: recipe cards, hub totals, recipe
# runs, review progress, export presets, trips, event albums, memory covers and the
# highlight recompute, and the exact rejection texts of these commands.
# Usage: cleanup_memories_road_test.sh PATH_TO_SORVI
set -euo pipefail
sorvi=$1
source "$(dirname "$0")/../testing/invoke_checks.sh"

tidy='[{"description":"Run a full scan if you added new folders.","id":"all_good","metric":0,"title":"Library looks tidy"}]'

# ---- An empty library ---------------------------------------------------------------------
answers "empty: cards" list_cleanup_recipes '{}' "$tidy"
answers "empty: hub" get_cleanup_hub_stats_cmd '{}' \
  '{"blurryCount":0,"blurryBytes":0,"largeVideoCount":0,"largeVideoBytes":0}'
answers "empty: trips" list_trip_clusters_cmd '{}' '[]'
answers "empty: albums" list_event_albums_cmd '{}' '[]'
answers "empty: recompute" recompute_organization_scores_cmd '{}' 0
answers "empty: covers" memory_bucket_get_covers_batch_cmd '{"payload":{"bucketIds":[]}}' '{}'
answers "empty: runs" list_recipe_runs_cmd '{}' '[]'
answers "empty: presets" list_export_presets_cmd '{}' '[]'

# ---- The library ------------------------------------------------------------------------
# Sharp pictures are random noise, soft ones a defocused disc on grey. An afternoon of
# twelve shots in Helsinki (a trip and an album), two in Rome 11 hours apart (a trip), two
# in Paris 13 hours apart (no trip); three copies of one grey picture and two of one sharp
# picture (three extra copies); three 30-second-ish videos padded with a sparse tail, one
# of them exactly 80 MiB and 30 seconds (large). Undated files are dated by their file
# times, days apart.
library=$work/library
mkdir -p "$library"
sharp() {  # sharp NAME [EXIFTOOL_ARGS...]
  local file=$library/$1
  /usr/bin/convert -size 160x120 xc: +noise Random "$file"
  shift
  if (($#)); then exiftool -q -overwrite_original "$@" "$file"; fi
}
for i in $(seq 0 11); do
  sharp "$(printf 'helsinki%02d.jpg' "$i")" \
    -DateTimeOriginal="2023:07:14 $((13 + i / 4)):$(printf '%02d' $((i % 4 * 15))):00" \
    -GPSLatitude=60.17 -GPSLatitudeRef=N -GPSLongitude=24.94 -GPSLongitudeRef=E \
    -XMP-photoshop:City=Helsinki -XMP-photoshop:Country=Finland
done
rome=(-GPSLatitude=41.9 -GPSLatitudeRef=N -GPSLongitude=12.5 -GPSLongitudeRef=E)
sharp rome1.jpg -DateTimeOriginal='2021:04:10 08:00:00' "${rome[@]}"
sharp rome2.jpg -DateTimeOriginal='2021:04:10 19:00:00' "${rome[@]}"
paris=(-GPSLatitude=48.85 -GPSLatitudeRef=N -GPSLongitude=2.35 -GPSLongitudeRef=E)
sharp paris1.jpg -DateTimeOriginal='2022:05:01 08:00:00' "${paris[@]}"
sharp paris2.jpg -DateTimeOriginal='2022:05:01 21:00:00' "${paris[@]}"
sharp sharp.jpg
cp "$library/sharp.jpg" "$library/sharp-copy.jpg"
/usr/bin/convert -size 160x120 xc:gray50 -fill gray20 -draw "circle 80,60 80,20" -blur 0x6 \
  "$library/grey.jpg"
cp "$library/grey.jpg" "$library/grey-copy1.jpg"
cp "$library/grey.jpg" "$library/grey-copy2.jpg"
video() {  # video NAME SOURCE SECONDS BYTES
  ffmpeg -loglevel error -f lavfi -i "$2=duration=$3:size=64x48:rate=1" -pix_fmt yuv420p \
    -movflags +faststart "$library/$1"
  truncate -s "$4" "$library/$1"
}
video large.mp4 testsrc 30 83886080
video short.mp4 smptebars 29 83886080
video small.mp4 testsrc2 30 83886079
day=1
for file in sharp.jpg sharp-copy.jpg grey.jpg grey-copy1.jpg grey-copy2.jpg large.mp4 \
  short.mp4 small.mp4; do
  TZ=UTC touch -d "2020-01-$(printf '%02d' $day) 12:00:00" "$library/$file"
  day=$((day + 2))
done

answers "add folder" add_library_folder "{\"path\":\"$library\"}" null
events=$(invoke --events --wait-event scan-done --timeout-ms 300000 start_scan \
  "{\"paths\":[\"$library\"],\"sessionId\":\"road\"}" 2>/dev/null)
check "scan done" '{"sessionId":"road","discovered":24,"indexedOk":24,"indexedFailed":0,"missingRoots":[],"outOfReach":[]}' \
  "$(jq -c 'select(.event? == "scan-done") | .payload' <<<"$events")"
items=$(invoke get_media_items '{"offset":0,"limit":100,"sortBy":"","ascending":true}')
id_of() { jq ".[] | select(.fileName == \"$1\") | .id" <<<"$items"; }

# ---- Clean-up hub ---------------------------------------------------------------------------
answers "cards" list_cleanup_recipes '{}' \
  '[{"description":"About 3 extra files in identical hash groups — safe first step.","id":"duplicates","metric":3,"title":"Review duplicate copies"},{"description":"3 photos score low on sharpness — optional cleanup.","id":"blurry","metric":3,"title":"Review softer shots"},{"description":"1 videos over ~80 MB and 30 seconds.","id":"large_video","metric":1,"title":"Large video files"}]'
grey_bytes=$(($(stat -c %s "$library/grey.jpg") * 3))
answers "hub" get_cleanup_hub_stats_cmd '{}' \
  "{\"blurryCount\":3,\"blurryBytes\":$grey_bytes,\"largeVideoCount\":1,\"largeVideoBytes\":83886080}"

answers "record a run" record_recipe_run_cmd \
  '{"recipeId":"duplicates","ok":true,"detail":null,"affectedCount":3}' null
answers "record a failed run" record_recipe_run_cmd \
  '{"recipeId":"blurry","ok":false,"detail":"2 files were in use","affectedCount":1}' null
runs=$(invoke list_recipe_runs_cmd '{}')
check "runs, newest first" \
  '[["blurry",false,"2 files were in use",1],["duplicates",true,null,3]]' \
  "$(jq -c '[.[] | [.recipeId, .ok, .detail, .affectedCount]]' <<<"$runs")"
check "a run starts and ends at once" true \
  "$(jq 'all(.[]; .finishedAt == .startedAt and .startedAt > 1600000000)' <<<"$runs")"
check "run limit" '["blurry"]' "$(invoke list_recipe_runs_cmd '{"limit":1}' | jq -c '[.[].recipeId]')"
check "null limit" 2 "$(invoke list_recipe_runs_cmd '{"limit":null}' | jq length)"

answers "progress, never reviewed" cleanup_progress_get '{"category":"blurry"}' '[0,0,null]'
answers "review one" cleanup_progress_increment \
  '{"category":"blurry","reviewedDelta":1,"archivedDelta":0}' null
answers "review two, archive one" cleanup_progress_increment \
  '{"category":"blurry","reviewedDelta":2,"archivedDelta":1}' null
progress=$(invoke cleanup_progress_get '{"category":"blurry"}')
check "progress adds up" '[3,1,true]' "$(jq -c '[.[0], .[1], .[2] > 1600000000]' <<<"$progress")"
answers "a negative delta counts as nothing" cleanup_progress_increment \
  '{"category":"blurry","reviewedDelta":-5,"archivedDelta":1}' null
check "progress after" '[3,2]' "$(invoke cleanup_progress_get '{"category":"blurry"}' | jq -c '.[:2]')"
answers "other categories untouched" cleanup_progress_get '{"category":"duplicates"}' '[0,0,null]'

first=$(invoke save_export_preset_cmd \
  '{"name":"  Holidays ","pattern":" {year}/{month} ","criteriaJson":"{\"placeCountry\":\"Finland\"}"}')
second=$(invoke save_export_preset_cmd '{"name":"Holidays","pattern":"{camera}","criteriaJson":"{}"}')
presets=$(invoke list_export_presets_cmd)
check "presets, latest first" \
  "[[$second,\"Holidays\",\"{camera}\",\"{}\"],[$first,\"Holidays\",\"{year}/{month}\",\"{\\\"placeCountry\\\":\\\"Finland\\\"}\"]]" \
  "$(jq -c '[.[] | [.id, .name, .pattern, .criteriaJson]]' <<<"$presets")"
answers "delete a preset" delete_export_preset_cmd "{\"id\":$first}" null
answers "delete an unknown preset" delete_export_preset_cmd '{"id":987654}' null
check "presets left" "[$second]" "$(invoke list_export_presets_cmd | jq -c '[.[].id]')"

# ---- Trips, albums, covers, scores ---------------------------------------------------------
helsinki_ids=$(jq -c '[.[] | select(.fileName | startswith("helsinki")) | .id] | sort' <<<"$items")
trips=$(invoke list_trip_clusters_cmd)
check "trips" '[["Helsinki, Finland",12,"2023-07-14T13:00:00+00:00","2023-07-14T15:45:00+00:00"],["2021-04-10",2,"2021-04-10T08:00:00+00:00","2021-04-10T19:00:00+00:00"]]' \
  "$(jq -c '[.[] | [.title, .itemCount, .startAt, .endAt]]' <<<"$trips")"
check "trip members" "$helsinki_ids" "$(jq -c '.[0].mediaIds | sort' <<<"$trips")"
check "trip ids" true "$(jq 'all(.[]; .id | test("^trip:[0-9a-f]{16}$"))' <<<"$trips")"
albums=$(invoke list_event_albums_cmd)
check "albums" '[["Helsinki, Finland",12,"Helsinki, Finland"]]' \
  "$(jq -c '[.[] | [.title, .itemCount, .placeLabel]]' <<<"$albums")"
check "album members" "$helsinki_ids" "$(jq -c '.[0].mediaIds | sort' <<<"$albums")"

cover=$(id_of helsinki03.jpg)
answers "set a cover" memory_bucket_set_cover_cmd \
  "{\"payload\":{\"bucketId\":\"2023-07\",\"coverMediaId\":$cover}}" null
check "covers" "{\"2022-05\":null,\"2023-07\":$cover}" "$(invoke memory_bucket_get_covers_batch_cmd \
  '{"payload":{"bucketIds":["2023-07","2022-05","2023-07"]}}' | jq -cS .)"
rejects "a cover that is no item" memory_bucket_set_cover_cmd \
  '{"payload":{"bucketId":"2023-07","coverMediaId":987654}}' "FOREIGN KEY constraint failed"
answers "clear the cover" memory_bucket_set_cover_cmd '{"payload":{"bucketId":"2023-07"}}' null
answers "cover cleared" memory_bucket_get_covers_batch_cmd '{"payload":{"bucketIds":["2023-07"]}}' \
  '{"2023-07":null}'

answers "recompute" recompute_organization_scores_cmd '{}' 24
scored=$(invoke get_media_items '{"offset":0,"limit":100,"sortBy":"","ascending":true}')
check "every item scored" true "$(jq 'all(.[]; .highlightScore | type == "number")' <<<"$scored")"
check "spare copies" '["grey-copy1.jpg","grey-copy2.jpg","grey.jpg","sharp-copy.jpg","sharp.jpg"]' \
  "$(jq -c '[.[] | select(.fileName | test("grey|sharp")) | .fileName] | sort' <<<"$scored")"
check "two grey and one sharp copy are spare" '[2,1]' \
  "$(jq -c '[([.[] | select(.isDuplicateExtra and (.fileName | startswith("grey")))] | length),
             ([.[] | select(.isDuplicateExtra and (.fileName | startswith("sharp")))] | length)]' \
    <<<"$scored")"
check "nothing else is spare" 3 "$(jq '[.[] | select(.isDuplicateExtra)] | length' <<<"$scored")"

# ---- Rejected arguments, one sample per command -----------------------------------------
rejects "list_recipe_runs_cmd limit" list_recipe_runs_cmd '{"limit":"10"}' \
  'invalid args `limit` for command `list_recipe_runs_cmd`: invalid type: string "10", expected i64'
rejects "record_recipe_run_cmd ok" record_recipe_run_cmd '{"recipeId":"x","affectedCount":0}' \
  'invalid args `ok` for command `record_recipe_run_cmd`: command record_recipe_run_cmd missing required key ok'
rejects "cleanup_progress_get category" cleanup_progress_get '{}' \
  'invalid args `category` for command `cleanup_progress_get`: command cleanup_progress_get missing required key category'
rejects "cleanup_progress_increment delta" cleanup_progress_increment \
  '{"category":"x","reviewedDelta":1.5,"archivedDelta":0}' \
  'invalid args `reviewedDelta` for command `cleanup_progress_increment`: invalid type: floating point `1.5`, expected i64'
rejects "save_export_preset_cmd criteriaJson" save_export_preset_cmd \
  '{"name":"n","pattern":"p","criteriaJson":{}}' \
  'invalid args `criteriaJson` for command `save_export_preset_cmd`: invalid type: map, expected a string'
rejects "delete_export_preset_cmd id" delete_export_preset_cmd '{}' \
  'invalid args `id` for command `delete_export_preset_cmd`: command delete_export_preset_cmd missing required key id'
rejects "covers outside payload" memory_bucket_get_covers_batch_cmd '{"bucketIds":["a"]}' \
  'invalid args `payload` for command `memory_bucket_get_covers_batch_cmd`: command memory_bucket_get_covers_batch_cmd missing required key payload'
rejects "cover without a bucket" memory_bucket_set_cover_cmd '{"payload":{"coverMediaId":1}}' \
  'invalid args `payload` for command `memory_bucket_set_cover_cmd`: missing field `bucketId`'

exit $((failures > 0))
