#!/usr/bin/env bash
# Sorting, archiving and undo through `sorvi invoke`, round and round on a library of
# 500 files made here (the same names in different folders, files without an
# extension, dot files, UTF-8 names, a 200-byte name): after every operation and its
# undo, the library is byte for byte and time for time what it was, and the
# destination holds no file.
# Usage: roundtrip_test.sh PATH_TO_SORVI
set -euo pipefail
sorvi=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home
unset XDG_DATA_HOME SORVI_DATA_DIR
data=$work/data
lib=$work/l
dest=$work/d

failures=0
check() {  # check NAME EXPECTED ACTUAL
  if [[ "$2" != "$3" ]]; then
    echo "FAIL $1: expected [$2], got [$3]" >&2
    failures=$((failures + 1))
  fi
}
invoke() { "$sorvi" invoke --data-dir "$data" "$@"; }

# ---- The library ---------------------------------------------------------------------
# Every file gets its own bytes (pictures carry a tail after their end marker) and its
# own modification time; the month depends on the folder, so that files of the same
# name in folders of the same month meet at the same target.
for colour in red green blue; do
  /usr/bin/convert -size 16x12 "xc:$colour" "$work/$colour.jpg"
done
declare -A month_start
for month in 1 2 3 4 5 6; do month_start[$month]=$(date -u -d "2023-0$month-10 08:00:00" +%s); done
n=0
add() {  # add RELATIVE_PATH MONTH
  local file=$lib/$1 colours=(red green blue)
  mkdir -p "$(dirname "$file")"
  cp "$work/${colours[$((n % 3))]}.jpg" "$file"
  printf 'file %d' "$n" >>"$file"
  touch -d "@$((month_start[$2] + n * 60))" "$file"
  n=$((n + 1))
}
for folder in $(seq -w 1 18); do
  for i in $(seq -w 1 25); do add "f$folder/IMG_00$i.jpg" $((10#$folder % 3 + 1)); done
done
for i in $(seq 1 10); do add "x/notes_$i" 4; done
for i in $(seq 1 5); do add "x/.hidden_$i.jpg" 4; add "x/.conf_$i" 4; done
for i in $(seq 1 20); do add "u/Äiti ja 雪 $i.jpg" 5; done
for i in $(seq 1 9); do add "u/CAPS_$i.JPG" 5; done
add "u/$(printf 'n%.0s' $(seq 1 196)).jpg" 6
check "files made" 500 "$(find "$lib" -type f | wc -l)"

snapshot() {  # each file's path, size, modification time and mode, then its SHA-256
  (cd "$lib" && find . -type f -printf '%p %s %T@ %m\n' | LC_ALL=C sort &&
    find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum)
}
before=$(snapshot)

invoke --wait-event scan-done --timeout-ms 300000 start_scan \
  "{\"paths\":[\"$lib\"],\"sessionId\":\"roundtrip\"}" >/dev/null 2>&1
catalogued=$(invoke get_media_count)
check "catalogued: every media file, dot files too" 485 "$catalogued"

# ---- Plans ---------------------------------------------------------------------------
plan() {  # plan PATTERN [FILE_NAME_PATTERN]
  local request
  request=$(jq -cn --arg p "$1" --arg d "$dest" --arg f "${2-}" \
    '{req: ({pattern: $p, destRoot: $d, offset: 0, limit: 1000} +
            (if $f == "" then {} else {fileNamePattern: $f, albumFolder: "Album"} end))}')
  invoke build_sort_plan_cmd "$request"
}
# apply PLAN ACTION COLLISION: applies the plan with every action set; prints the number
# of operations done.
apply() {
  local request answer
  request=$(jq -cn --argjson e "$1" --arg a "$2" --arg c "$3" \
    '{req: {entries: ($e | map(.action = $a)), dryRun: false, collision: $c}}')
  answer=$(invoke apply_sort_plan_cmd "$request")
  jq -r 'fromjson | length' <<<"$answer"
}
undo_and_compare() {  # undo_and_compare NAME
  local undone
  undone=$(invoke undo_last_manifest 2>&1) || { check "$1: undo" "an id" "$undone"; return; }
  check "$1: library restored" "$before" "$(snapshot)"
  check "$1: nothing left in the destination" 0 "$(find "$dest" -type f 2>/dev/null | wc -l)"
  check "$1: nothing left in the archive" 0 "$(find "$data/Sorvi_Archive" -type f 2>/dev/null | wc -l)"
}

by_date=$(plan "{year}/{year}-{month}/{year}-{month}-{day}")
by_month=$(plan "{year}/{year}-{month}")
by_camera=$(plan "{camera}/{media_type}" "{date}_{original}")
check "a plan entry per catalogued file" "$catalogued" "$(jq length <<<"$by_month")"
check "the month plan gives every file a target of its own" "$catalogued" "$(jq '[.[].toPath] | unique | length' <<<"$by_month")"
# The month plan with every file back under its own name: same-named files of a month
# meet at one target, for the collision modes of applying.
by_month=$(jq -c 'map(.toPath = ((.toPath | split("/") | .[:-1] | join("/")) + "/" + (.fromPath | split("/") | last)))' <<<"$by_month")
colliding=$(jq '[group_by(.toPath)[] | select(length > 1)] | length' <<<"$by_month")
[[ $colliding -gt 0 ]] || check "the month plan has colliding targets" "some" "$colliding"
distinct=$(jq '[.[].toPath] | unique | length' <<<"$by_month")

check "copy, rename mode" "$catalogued" "$(apply "$by_date" copy rename)"
undo_and_compare "copy, rename"
check "copy, skip mode" "$distinct" "$(apply "$by_month" copy skip)"
undo_and_compare "copy, skip"
# Each colliding entry first moves the file placed before it aside.
check "copy, overwrite mode" $((catalogued + catalogued - distinct)) "$(apply "$by_month" copy overwrite)"
undo_and_compare "copy, overwrite"
check "move, rename mode" "$catalogued" "$(apply "$by_camera" move rename)"
check "every file moved out" 15 "$(find "$lib" -type f | wc -l)"
undo_and_compare "move, rename"
check "move, overwrite mode" $((catalogued + catalogued - distinct)) "$(apply "$by_month" move overwrite)"
undo_and_compare "move, overwrite"

# ---- Archive 50, undo ----------------------------------------------------------------
paths=$(jq -c '[.[].fromPath] | .[0:50]' <<<"$by_month")
archived=$(invoke archive_media_paths "{\"paths\":$paths}")
check "archived" 50 "$(jq -r 'fromjson | length' <<<"$archived")"
check "their rows are gone" $((catalogued - 50)) "$(invoke get_media_count)"
undo_and_compare "archive"
check "their rows are back" "$catalogued" "$(invoke get_media_count)"

manifests=$(invoke list_operation_manifests '{"limit":20}')
check "every operation listed, all undone" "6 6" \
  "$(jq -r '"\(length) \([.[] | select(.undone)] | length)"' <<<"$manifests")"
check "nothing left to undo" "No manifest to undo" "$(invoke undo_last_manifest 2>&1 || true)"

if ((failures)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "roundtrip: all checks passed"
