#!/usr/bin/env bash
# Damaged thumbnails through `sorvi invoke`: a library of a 3840x2160 photo, its
# 1920x1080 copy and a picture of its own, scanned; then the copy's thumbnail is
# deleted, emptied, overwritten, cut short, or replaced by a FIFO or a link to
# /dev/zero, its kept look forgotten (as rows indexed by earlier builds have none). The
# duplicate analysis and the score recompute the screens run after every scan must
# answer, without the copy's look, and the next scan makes the thumbnail again.
# Usage: damaged_thumbnails_road_test.sh PATH_TO_SORVI
set -euo pipefail
sorvi=$1
source "$(dirname "$0")/../testing/invoke_checks.sh"

library=$work/library
mkdir -p "$library"
/usr/bin/convert -seed 5 -size 3840x2160 plasma: -quality 92 "$library/original.jpg"
/usr/bin/convert "$library/original.jpg" -resize 50% -quality 92 "$library/copy.jpg"
/usr/bin/convert -seed 6 -size 800x600 plasma: "$library/other.jpg"
scan_library "$library"
thumbnail=$(jq -r '.[] | select(.fileName == "copy.jpg") | .thumbnailPath' <<<"$scanned_items")
cp "$thumbnail" "$work/whole.jpg"

# The near groups at 10 bits as [kept, [members]], by file name; a process that died
# or hung shows as its exit code. Every call is bounded: a hang must fail, not stall.
near_groups() {
  local answer code=0
  answer=$(timeout 60 "$sorvi" invoke --data-dir "$data" get_duplicate_groups \
    '{"nearThreshold":10}' 2>/dev/null) || code=$?
  if ((code != 0)); then echo "exit $code"; return; fi
  jq -c '[.[] | select(.reason == "near_duplicate") | . as $g
    | [(.items[] | select(.id == $g.bestId) | .fileName), ([.items[].fileName] | sort)]]' \
    <<<"$answer"
}
recompute() {
  local code=0
  timeout 60 "$sorvi" invoke --data-dir "$data" recompute_organization_scores_cmd '{}' \
    2>/dev/null || code=$?
  if ((code != 0)); then echo "exit $code"; fi
}
rescan() {
  invoke --wait-event scan-done --timeout-ms 300000 start_scan \
    "{\"paths\":[\"$library\"],\"sessionId\":\"rescan\"}" >/dev/null 2>&1
}
whole_jpeg() {  # yes when the file is a regular file starting FF D8 and ending FF D9
  if [[ -f $1 && ! -L $1 && $(head -c 2 "$1" | od -An -tx1 | tr -d ' ') == ffd8 &&
    $(tail -c 2 "$1" | od -An -tx1 | tr -d ' ') == ffd9 ]]; then echo yes; else echo no; fi
}

# The original is kept: more pixels, though the copy scores sharper per pixel.
together='[["original.jpg",["copy.jpg","original.jpg"]]]'
check "the copy and its original" "$together" "$(near_groups)"
check "scores" 3 "$(recompute)"

damage() {  # damage KIND: puts the damage in the thumbnail's place
  rm -f "$thumbnail"
  case $1 in
    deleted) ;;
    empty) : >"$thumbnail" ;;
    garbage) head -c 3000 /dev/zero | tr '\0' Z >"$thumbnail" ;;
    cut) head -c "$(($(stat -c %s "$work/whole.jpg") / 2))" "$work/whole.jpg" >"$thumbnail" ;;
    fifo) mkfifo "$thumbnail" ;;
    zero) ln -s /dev/zero "$thumbnail" ;;
  esac
}
for kind in deleted empty garbage cut fifo zero; do
  sqlite3 "$data/sorvi.db" 'DELETE FROM look_signatures'
  damage "$kind"
  check "$kind: analysis without the copy's look" '[]' "$(near_groups)"
  check "$kind: scores" 3 "$(recompute)"
  rescan
  check "$kind: the scan makes the thumbnail again" yes "$(whole_jpeg "$thumbnail")"
  check "$kind: analysis after the scan" "$together" "$(near_groups)"
done

exit $((failures > 0))
