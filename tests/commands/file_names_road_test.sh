#!/usr/bin/env bash
# Files whose names are not UTF-8 (Latin-1 bytes, as disks from old Windows machines hold
# them) through `sorvi invoke`, end to end: scanned with their thumbnails, tagged, given
# a sidecar, moved by a plan, archived and undone, exported with sidecars, every file
# byte for byte what it was and every tag kept; the files that could not be read listed
# with their reasons; and the zone a camera wrote beside its capture time.
# Usage: file_names_road_test.sh PATH_TO_SORVI
set -euo pipefail
sorvi=$1
source "$(dirname "$0")/../testing/invoke_checks.sh"

library=$work/library
mkdir -p "$library"
# "café 2.jpg" and "été.jpg" as Latin-1 bytes, and one name that is UTF-8.
cafe=$(printf '%s/caf\xe9 2.jpg' "$library")
ete=$(printf '%s/\xe9t\xe9.jpg' "$library")
/usr/bin/convert -size 64x48 xc:gray50 "$cafe"
/usr/bin/convert -size 48x64 xc:red "$ete"
/usr/bin/convert -size 64x48 xc:blue "$library/naïve.jpg"
exiftool -q -overwrite_original -DateTimeOriginal='2022:11:09 14:19:04' \
  -OffsetTimeOriginal='+02:00' "$library/naïve.jpg"
printf 'not a picture' >"$library/broken.jpg"
cp "$cafe" "$work/cafe.original"
cp "$ete" "$work/ete.original"

scan_library "$library"
# The catalogue's text of a byte that is not UTF-8: U+EF00 + the byte.
cafe_text="$library/caf\uefe9 2.jpg"
ete_text="$library/\uefe9t\uefe9.jpg"
check "every file is catalogued" 4 "$(jq length <<<"$scanned_items")"
item_at() { jq -c --arg p "$(printf "$1")" '.[] | select(.filePath == $p)' <<<"$scanned_items"; }
cafe_id=$(item_at "$cafe_text" | jq .id)
ete_id=$(item_at "$ete_text" | jq .id)
check "the Latin-1 name as the catalogue's text" "\"caf\\uefe9 2.jpg\"" \
  "$(item_at "$cafe_text" | jq -a .fileName)"
check "its thumbnail was made" true "$(item_at "$cafe_text" | jq '.thumbnailPath != null')"
check "its picture was read" "48 64" "$(item_at "$ete_text" | jq -r '"\(.width) \(.height)"')"

# ---- The files that could not be read ------------------------------------------------------
unreadable=$(invoke list_unreadable_files_cmd '{"limit":null}')
check "one file could not be read" 1 "$(jq .total <<<"$unreadable")"
check "it is named" "$library/broken.jpg" "$(jq -r '.files[0].filePath' <<<"$unreadable")"
check "with its reason" true "$(jq '.files[0].reason | length > 0' <<<"$unreadable")"

# ---- Tags and sidecars --------------------------------------------------------------------
tag=$(invoke add_sorvi_user_tag_cmd "{\"mediaId\":$cafe_id,\"tagValue\":\"Lisbon\"}")
answers "a sidecar beside the Latin-1 file" write_xmp_sidecar_for_media \
  "{\"mediaId\":$cafe_id,\"keywords\":[\"Lisbon\"]}" null
check "the sidecar has the file's own bytes" yes \
  "$([[ -f $(printf '%s/caf\xe9 2.xmp' "$library") ]] && echo yes || echo no)"

# ---- Moved by a plan, and back --------------------------------------------------------------
sorted=$work/library/sorted
mkdir -p "$sorted"
moved_text="$sorted/caf\uefe9 2.jpg"
applied=$(invoke apply_sort_plan_cmd "{\"req\":{\"entries\":[{\"fromPath\":\"$cafe_text\",\"toPath\":\"$moved_text\",\"action\":\"move\"}],\"dryRun\":false}}")
check "the plan moved it" 1 "$(jq "fromjson | length" <<<"$applied")"
check "to the same bytes of name" yes \
  "$(cmp -s "$(printf '%s/caf\xe9 2.jpg' "$sorted")" "$work/cafe.original" && echo yes || echo no)"
check "its row followed it" "$(printf "$moved_text")" \
  "$(invoke get_media_item_by_id_cmd "{\"id\":$cafe_id}" | jq -r .filePath)"
invoke undo_manifest '{"manifestId":null}' >/dev/null
check "undone: back in place, byte for byte" yes \
  "$(cmp -s "$cafe" "$work/cafe.original" && echo yes || echo no)"
check "its row came back" "$(printf "$cafe_text")" \
  "$(invoke get_media_item_by_id_cmd "{\"id\":$cafe_id}" | jq -r .filePath)"

# ---- Archived, and back ---------------------------------------------------------------------
archived=$(invoke archive_media_paths "{\"paths\":[\"$ete_text\"],\"archiveParent\":null}")
check "archived" 1 "$(jq "fromjson | length" <<<"$archived")"
check "it left the library" no "$([[ -e $ete ]] && echo yes || echo no)"
invoke undo_manifest '{"manifestId":null}' >/dev/null
check "undone: back byte for byte" yes "$(cmp -s "$ete" "$work/ete.original" && echo yes || echo no)"
check "under the same id" "$(printf "$ete_text")" \
  "$(invoke get_media_item_by_id_cmd "{\"id\":$ete_id}" | jq -r .filePath)"
answers "the tag is kept" list_sorvi_user_tags_cmd "{\"mediaId\":$cafe_id}" "[[$tag,\"Lisbon\"]]"

# ---- Exported with sidecars -----------------------------------------------------------------
export_dir=$work/export
plan=$(invoke build_sort_plan_cmd "{\"req\":{\"pattern\":\"all\",\"destRoot\":\"$export_dir\",\"offset\":0,\"limit\":100,\"filter\":{\"idIn\":[$cafe_id,$ete_id]},\"fileNamePattern\":null,\"albumFolder\":null}}")
check "two files to export" 2 "$(jq length <<<"$plan")"
invoke apply_sort_plan_cmd "{\"req\":{\"entries\":$plan,\"dryRun\":false},\"xmpSidecars\":true}" >/dev/null
check "the copy keeps the name's bytes and the file's" yes \
  "$(cmp -s "$(printf '%s/all/caf\xe9 2.jpg' "$export_dir")" "$work/cafe.original" && echo yes || echo no)"
check "with its sidecar" yes \
  "$([[ -f $(printf '%s/all/caf\xe9 2.xmp' "$export_dir") ]] && echo yes || echo no)"
check "the originals are untouched" yes \
  "$(cmp -s "$cafe" "$work/cafe.original" && cmp -s "$ete" "$work/ete.original" && echo yes || echo no)"

# ---- When it was taken ----------------------------------------------------------------------
naive_id=$(id_of naïve.jpg)
answers "the camera's clock and the zone it wrote" get_capture_time_cmd "{\"mediaId\":$naive_id}" \
  '{"capturedAt":"2022-11-09T14:19:04+00:00","clock":"camera","offset":"+02:00"}'
check "no zone where the camera wrote none" null \
  "$(invoke get_capture_time_cmd "{\"mediaId\":$ete_id}" | jq .offset)"

exit $((failures > 0))
