#!/usr/bin/env bash
# A library of a thousand photos shared by two processes, as a script shares it
# with the running application: one `sorvi invoke` scans the library while others
# archive a third of it, list the operations beside it, and undo the archive. Every
# call must answer what it did, and at the end the library folder, the archive and the
# catalogue must agree: one row per file, each with the id and the tag it had, no row
# for a file that is not there, and nothing left in the archive.
# Prints its figures (how long each call took, what each answered) on standard output.
# Usage: shared_library_road_test.sh PATH_TO_SORVI [PHOTO_COUNT]
set -euo pipefail
sorvi=$1
# A thousand photos keep the scan going well past the archive and the undo, which are
# called beside it, while it writes dozens of row batches.
count=${2:-1000}
source "$(dirname "$0")/../testing/invoke_checks.sh"

now_ms() { date +%s%3N; }

# ---- The library: small photos of distinct content, dated by EXIF, made by ImageMagick
# a few hundred at a time.
library=$work/library
mkdir -p "$library"
made=0
while ((made < count)); do
  batch=$((count - made < 500 ? count - made : 500))
  args=()
  for ((i = 0; i < batch; i++)); do args+=(-seed $((made + i + 1)) plasma:); done
  /usr/bin/convert -size 64x48 "${args[@]}" -scene "$made" +adjoin "$library/photo %05d.jpg"
  made=$((made + batch))
done
exiftool -q -overwrite_original -DateTimeOriginal='2023:06:01 10:00:00' -Make=Canon \
  -Model='EOS R6' "$library"

items() { invoke get_media_items '{"offset":0,"limit":1000000,"sortBy":"name","ascending":true}'; }

scan_library "$library"
before=$(items)
check "catalogued" "$count" "$(jq length <<<"$before")"
# A third of the library goes into the archive; each of those photos carries a tag.
archived=$(jq -c '[.[] | select(.fileName < "photo '"$(printf %05d $((count / 3)))"'") | .filePath]' \
  <<<"$before")
archived_ids=$(jq -c '[.[] | select(.fileName < "photo '"$(printf %05d $((count / 3)))"'") | .id]' \
  <<<"$before")
answers "tag the photos to archive" add_sorvi_user_tag_batch_cmd \
  "{\"mediaIds\":$archived_ids,\"tagValue\":\"kept\"}" "$(jq length <<<"$archived_ids")"
# Every file changes its time: the next scan reads each one again, writing row batches
# all along.
find "$library" -type f -exec touch -d '2024-01-02 03:04:05' {} +

# ---- The scan, and beside it the archive, a script listing operations, and the undo.
scan_log=$work/scan.log
start=$(now_ms)
invoke --events --wait-event scan-done --timeout-ms 600000 start_scan \
  "{\"paths\":[\"$library\"],\"sessionId\":\"beside\"}" >"$scan_log" 2>"$work/scan.err" &
scanner=$!
for _ in $(seq 600); do grep -q '"scan-seeded"' "$scan_log" 2>/dev/null && break; sleep 0.1; done

lister_stop=$work/lister.stop
(
  listed=0 refused=0
  while [[ ! -e $lister_stop ]]; do
    if invoke list_operation_manifests '{}' >/dev/null 2>>"$work/lister.err"; then
      listed=$((listed + 1))
    else
      refused=$((refused + 1))
    fi
  done
  echo "$listed $refused" >"$work/lister.out"
) &
lister=$!

call() {  # call NAME COMMAND ARGS: runs the call, records its time, exit code and answer
  local t0 code=0
  t0=$(now_ms)
  invoke "$2" "$3" >"$work/$1.out" 2>"$work/$1.err" || code=$?
  echo "$1: exit $code in $(($(now_ms) - t0)) ms: $(tail -c 200 "$work/$1.err" | tr '\n' ' ')"
  check "$1 answered" 0 "$code"
}
call archive archive_media_paths "{\"paths\":$archived}"
archive_folder=$(jq -r '.[0].toPath // empty' <<<"$(jq -r . "$work/archive.out" 2>/dev/null)" |
  xargs -r -d '\n' dirname)
progress_at_archive=$(grep -c '"scan-progress"' "$scan_log" || true)
call undo undo_last_manifest '{}'
progress_at_undo=$(grep -c '"scan-progress"' "$scan_log" || true)
touch "$lister_stop"
wait "$lister"
scan_code=0
wait "$scanner" || scan_code=$?
echo "scan: exit $scan_code in $(($(now_ms) - start)) ms; progress events before the archive" \
  "answered: $progress_at_archive, before the undo answered: $progress_at_undo, in all:" \
  "$(grep -c '"scan-progress"' "$scan_log" || true)"
read -r listed refused <"$work/lister.out"
echo "list_operation_manifests beside them: $listed answered, $refused refused" \
  "$(sort "$work/lister.err" | uniq -c | head -3 | tr '\n' ' ')"
check "scan ended" 0 "$scan_code"

# ---- Library, archive and catalogue agree.
after=$(items)
on_disk=$(find "$library" -type f | sort)
in_catalogue=$(jq -r '.[].filePath' <<<"$after" | sort)
rows_without_file=$(comm -13 <(echo "$on_disk") <(echo "$in_catalogue") | grep -c . || true)
files_without_row=$(comm -23 <(echo "$on_disk") <(echo "$in_catalogue") | grep -c . || true)
left_in_archive=0
if [[ -n $archive_folder && -d $archive_folder ]]; then
  left_in_archive=$(find "$archive_folder" -type f | wc -l)
fi
echo "$before" >"$work/before.json"
echo "$after" >"$work/after.json"
new_ids=$(jq -n --slurpfile a "$work/before.json" --slurpfile b "$work/after.json" \
  '[$b[0][] | .id] - [$a[0][] | .id] | length')
tagged=$(invoke get_media_filtered \
  '{"req":{"offset":0,"limit":1000000,"sortBy":"name","ascending":true,"filter":{"userTag":"kept"}}}' |
  jq length)
echo "files $(echo "$on_disk" | grep -c .), rows $(jq length <<<"$after"), rows without a file" \
  "$rows_without_file, files without a row $files_without_row, files left in the archive" \
  "$left_in_archive, new ids $new_ids, photos still tagged $tagged of" \
  "$(jq length <<<"$archived_ids")"
check "files" "$count" "$(echo "$on_disk" | grep -c .)"
check "one row per file" "$on_disk" "$in_catalogue"
check "nothing left in the archive" 0 "$left_in_archive"
check "every row kept its id" 0 "$new_ids"
check "every tag kept" "$(jq length <<<"$archived_ids")" "$tagged"

exit $((failures > 0))
