#!/usr/bin/env bash
# User tags, curation marks and XMP sidecars through `sorvi invoke` on a scanned
# library: tags kept once without case, suggestions that take "%" and "_" literally,
# curation labels, protection, capture kinds, scene labels set by hand, and sidecars,
# new ones byte for byte and merges into sidecars exiftool wrote (read back with
# exiftool), beside catalogued files and exported copies only, with the exact
# rejection texts; and the sidecars an export writes itself.
# Usage: tags_sidecars_road_test.sh PATH_TO_SORVI
set -euo pipefail
sorvi=$1
source "$(dirname "$0")/../testing/invoke_checks.sh"

library=$work/library
mkdir -p "$library"
/usr/bin/convert -size 64x48 xc:gray50 "$library/photo.jpg"
/usr/bin/convert -size 64x48 xc:red "$library/photo.png"
/usr/bin/convert -size 64x48 xc:blue "$library/other.jpg"
/usr/bin/convert -size 64x48 xc:green "$library/garbled.jpg"
scan_library "$library"
jpg=$(id_of photo.jpg)
png=$(id_of photo.png)
other=$(id_of other.jpg)
item() { invoke get_media_item_by_id_cmd "{\"id\":$1}" | jq -c "$2"; }

# ---- User tags ---------------------------------------------------------------------------
answers "no tags" list_sorvi_user_tags_cmd "{\"mediaId\":$jpg}" '[]'
beach=$(invoke add_sorvi_user_tag_cmd "{\"mediaId\":$jpg,\"tagValue\":\" Beach \"}")
answers "beach is Beach" add_sorvi_user_tag_cmd "{\"mediaId\":$jpg,\"tagValue\":\"beach\"}" "$beach"
for blank in '""' '"   "' '"\u00a0\t"'; do
  rejects "blank tag $blank" add_sorvi_user_tag_cmd "{\"mediaId\":$jpg,\"tagValue\":$blank}" \
    "Tag cannot be empty"
done
sunset=$(invoke add_sorvi_user_tag_cmd "{\"mediaId\":$jpg,\"tagValue\":\"Sunset\"}")
answers "tags in row order, as first written" list_sorvi_user_tags_cmd "{\"mediaId\":$jpg}" \
  "[[$beach,\"Beach\"],[$sunset,\"Sunset\"]]"
answers "remove Sunset" remove_sorvi_user_tag_cmd "{\"rowId\":$sunset}" null
answers "remove it again" remove_sorvi_user_tag_cmd "{\"rowId\":$sunset}" null
answers "Beach left" list_sorvi_user_tags_cmd "{\"mediaId\":$jpg}" "[[$beach,\"Beach\"]]"

# Suggestions: the newest spelling of each value, newest value first.
for value in 500 '50%' '5_0' 'a\b' BEACH; do
  invoke add_sorvi_user_tag_cmd "{\"mediaId\":$other,\"tagValue\":$(jq -n --arg v "$value" '$v')}" >/dev/null
done
suggest() { invoke list_sorvi_user_tag_suggestions_cmd "$1"; }
answers "50% literally" list_sorvi_user_tag_suggestions_cmd '{"prefix":"50%"}' '["50%"]'
answers "5_ literally" list_sorvi_user_tag_suggestions_cmd '{"prefix":" 5_"}' '["5_0"]'
answers "backslash literally" list_sorvi_user_tag_suggestions_cmd '{"prefix":"A\\"}' '["a\\b"]'
answers "50 matches both" list_sorvi_user_tag_suggestions_cmd '{"prefix":"50"}' '["50%","500"]'
answers "beach: its newest spelling" list_sorvi_user_tag_suggestions_cmd '{"prefix":"bea"}' \
  '["BEACH"]'
answers "blank prefix: all, newest first" list_sorvi_user_tag_suggestions_cmd \
  '{"prefix":"  ","limit":null}' '["BEACH","a\\b","5_0","50%","500"]'
answers "limit 0 gives one" list_sorvi_user_tag_suggestions_cmd '{"prefix":"","limit":0}' \
  '["BEACH"]'
for i in $(seq -w 1 30); do
  invoke add_sorvi_user_tag_cmd "{\"mediaId\":$png,\"tagValue\":\"t$i\"}" >/dev/null
done
check "no limit gives 24" 24 "$(suggest '{"prefix":""}' | jq length)"
check "limit 500 is held to 200: all 35" 35 "$(suggest '{"prefix":"","limit":500}' | jq length)"
check "limit 30" 30 "$(suggest '{"prefix":"t","limit":30}' | jq length)"

# A batch adds the tag to each listed item that lacks it, passing over repeats, ids
# without an item and items that have it already in another case.
answers "batch tag counts the items that got it" add_sorvi_user_tag_batch_cmd \
  "{\"mediaIds\":[$jpg,$png,$other,$png,999999],\"tagValue\":\" beach \"}" 1
check "png holds beach exactly once" 1 "$(invoke list_sorvi_user_tags_cmd "{\"mediaId\":$png}" | jq '[.[] | select(.[1] | ascii_downcase == "beach")] | length')"
check "jpg keeps its own spelling" '["Beach"]' \
  "$(invoke list_sorvi_user_tags_cmd "{\"mediaId\":$jpg}" | jq -c '[.[] | .[1]]')"
answers "batch tag again: nobody lacks it" add_sorvi_user_tag_batch_cmd \
  "{\"mediaIds\":[$jpg,$png,$other],\"tagValue\":\"BEACH\"}" 0
rejects "blank batch tag" add_sorvi_user_tag_batch_cmd "{\"mediaIds\":[$jpg],\"tagValue\":\" \"}" \
  "Tag cannot be empty"

# ---- Curation marks --------------------------------------------------------------------------
answers "label kept as given" set_curation_label_cmd "{\"mediaId\":$jpg,\"label\":\" pick \"}" null
check "label stored untrimmed" '" pick "' "$(item "$jpg" .curationLabel)"
answers "label cleared" set_curation_label_cmd "{\"mediaId\":$jpg,\"label\":null}" null
check "no label" null "$(item "$jpg" .curationLabel)"
answers "label of an unknown item" set_curation_label_cmd '{"mediaId":999,"label":"x"}' null
answers "protect" set_protected_cmd "{\"mediaId\":$jpg,\"protected\":true}" null
check "protected" true "$(item "$jpg" .isProtected)"
answers "unprotect" set_protected_cmd "{\"mediaId\":$jpg,\"protected\":false}" null
check "not protected" false "$(item "$jpg" .isProtected)"
answers "protect an unknown item" set_protected_cmd '{"mediaId":999,"protected":true}' null

check "capture kind set, item returned" "[$jpg,\"screenshot\"]" \
  "$(invoke set_media_capture_kind_cmd "{\"mediaId\":$jpg,\"kind\":\"screenshot\"}" | jq -c '[.id, .captureKind]')"
for kind in Camera ' camera' '' photo; do
  rejects "capture kind [$kind]" set_media_capture_kind_cmd \
    "{\"mediaId\":$jpg,\"kind\":\"$kind\"}" "Invalid capture kind: $kind"
done
check "refused kinds changed nothing" '"screenshot"' "$(item "$jpg" .captureKind)"
rejects "capture kind of an unknown item" set_media_capture_kind_cmd \
  '{"mediaId":999,"kind":"camera"}' "media id not found"
answers "capture kinds of a batch, unknown ids passed over" set_media_capture_kind_batch_cmd \
  "{\"mediaIds\":[$png,$other,999],\"kind\":\"document\"}" 2
check "the batch's kinds" '["document","document","screenshot"]' \
  "$(for id in $png $other $jpg; do item "$id" .captureKind; done | jq -sc .)"
rejects "capture kind [Document] of a batch" set_media_capture_kind_batch_cmd \
  "{\"mediaIds\":[$png],\"kind\":\"Document\"}" "Invalid capture kind: Document"
answers "set the batch back" set_media_capture_kind_batch_cmd \
  "{\"mediaIds\":[$png,$other],\"kind\":\"camera\"}" 2

check "scene labels by hand" '"[{\"label\":\"beach\",\"score\":0.95},{\"label\":\"sunset\",\"score\":0.95}]"' \
  "$(invoke set_media_scene_tags_cmd "{\"mediaId\":$jpg,\"labels\":[\" Beach\",\"beach\",\"\",\"Sunset \"]}" | jq .sceneTags)"
check "the library filter finds a label set by hand" "[$jpg]" \
  "$(invoke get_media_filtered '{"req":{"offset":0,"limit":10,"sortBy":"","ascending":true,"filter":{"smartLabel":"sunset"}}}' | jq -c '[.[].id]')"
many=$(jq -nc '[range(30) | "label\(.)"]')
check "30 labels keep the first 24" '[24,"label0","label23"]' \
  "$(invoke set_media_scene_tags_cmd "{\"mediaId\":$jpg,\"labels\":$many}" | jq -c '.sceneTags | fromjson | [length, .[0].label, .[-1].label]')"
check "no labels" '"[]"' \
  "$(invoke set_media_scene_tags_cmd "{\"mediaId\":$jpg,\"labels\":[]}" | jq .sceneTags)"
rejects "scene labels of an unknown item" set_media_scene_tags_cmd \
  '{"mediaId":999,"labels":["x"]}' "media id not found"

# ---- Sidecars ----------------------------------------------------------------------------
sidecar=$library/photo.xmp
packet() {  # packet ITEMS: the sidecar of a new file holding those <rdf:li> items
  printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' '<x:xmpmeta xmlns:x="adobe:ns:meta/">' \
    '  <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">' \
    '    <rdf:Description xmlns:dc="http://purl.org/dc/elements/1.1/">' \
    "      <dc:subject><rdf:Bag>$1</rdf:Bag></dc:subject>" '    </rdf:Description>' \
    '  </rdf:RDF>'
  printf '%s' '</x:xmpmeta>'
}
subjects() { exiftool -q -j -XMP-dc:Subject -XMP-xmp:Rating -XMP-dc:Title "$sidecar" | jq -c '.[0] | del(.SourceFile)'; }

answers "new sidecar" write_xmp_sidecar \
  "{\"filePath\":\"$library/photo.jpg\",\"keywords\":[\"Tom & Jerry\",\"a<b\",\"\\\"q\\\" 'x'\",\"\"]}" null
check "new sidecar bytes" \
  "$(packet "<rdf:li>Tom &amp; Jerry</rdf:li><rdf:li>a&lt;b</rdf:li><rdf:li>&quot;q&quot; 'x'</rdf:li><rdf:li></rdf:li>" | base64 -w0)" \
  "$(base64 -w0 "$sidecar")"
check "exiftool reads it" '{"Subject":["Tom & Jerry","a<b","\"q\" '"'"'x'"'"'",""]}' "$(subjects)"
answers "its own sidecar is replaced" write_xmp_sidecar_for_media \
  "{\"mediaId\":$png,\"keywords\":[\"beach\"]}" null
check "replaced bytes" "$(packet "<rdf:li>beach</rdf:li>" | base64 -w0)" "$(base64 -w0 "$sidecar")"
answers "empty keyword list" write_xmp_sidecar_for_media "{\"mediaId\":$jpg,\"keywords\":[]}" null
check "an empty bag" "$(packet "" | base64 -w0)" "$(base64 -w0 "$sidecar")"

# A sidecar another program wrote keeps everything it holds; the keywords join its own.
rm "$sidecar"
exiftool -q -o "$sidecar" -XMP-dc:Subject=alpha -XMP-dc:Subject='Tom & Jerry' -XMP-xmp:Rating=4 \
  -XMP-dc:Title='Harbour at dusk' "$library/other.jpg"
answers "merge into exiftool's sidecar" write_xmp_sidecar \
  "{\"filePath\":\"$library/photo.jpg\",\"keywords\":[\"Tom & Jerry\",\"beach\",\"\",\"beach\",\"a<b\"]}" null
check "merged: its keywords first, ours added once" \
  '{"Subject":["alpha","Tom & Jerry","beach","a<b"],"Rating":4,"Title":"Harbour at dusk"}' "$(subjects)"
answers "merge again" write_xmp_sidecar_for_media "{\"mediaId\":$png,\"keywords\":[\"alpha\",\"sunset\"]}" null
check "merged again" \
  '{"Subject":["alpha","Tom & Jerry","beach","a<b","sunset"],"Rating":4,"Title":"Harbour at dusk"}' "$(subjects)"
check "no temporary file left" photo.xmp "$(cd "$library" && ls -A | grep -v '\.\(jpg\|png\)$' | tr '\n' ' ' | xargs)"

# A sidecar that is not XMP is left as it was.
printf 'not xml at all' >"$library/garbled.xmp"
rejects "garbled sidecar" write_xmp_sidecar "{\"filePath\":\"$library/garbled.jpg\",\"keywords\":[\"x\"]}" \
  "$library/garbled.xmp is not an XMP file; it was left unchanged"
check "garbled sidecar untouched" 'not xml at all' "$(cat "$library/garbled.xmp")"
rm "$library/garbled.xmp"
mkdir "$library/garbled.xmp"
rejects "a folder in the sidecar's place" write_xmp_sidecar \
  "{\"filePath\":\"$library/garbled.jpg\",\"keywords\":[\"x\"]}" "Is a directory (os error 21)"

# The copies an export made take sidecars too, until the export is undone.
export_dir=$work/export
copy=$export_dir/2024/other.jpg
invoke apply_sort_plan_cmd "{\"req\":{\"entries\":[{\"fromPath\":\"$library/other.jpg\",\"toPath\":\"$copy\",\"action\":\"copy\"}],\"dryRun\":false}}" >/dev/null
answers "beside an exported copy" write_xmp_sidecar "{\"filePath\":\"$copy\",\"keywords\":[\"x\"]}" null
check "the copy's sidecar" "$(packet "<rdf:li>x</rdf:li>" | base64 -w0)" "$(base64 -w0 "$export_dir/2024/other.xmp")"
check "not beside the original" no "$([[ -e $library/other.xmp ]] && echo yes || echo no)"
invoke undo_last_manifest '{}' >/dev/null
rejects "beside an undone copy" write_xmp_sidecar "{\"filePath\":\"$copy\",\"keywords\":[\"x\"]}" \
  "not a catalogued file: $copy"
rejects "beside the copy's folder" write_xmp_sidecar \
  "{\"filePath\":\"$export_dir/2024\",\"keywords\":[\"x\"]}" "not a catalogued file: $export_dir/2024"

# An export writes its own sidecars, holding each source's tags, only where no file
# stands: the sidecar another program keeps for photo.CR2 is not photo.jpg's to take,
# so photo.jpg's copy takes its whole name and ".xmp". They are part of the export:
# counted apart from its files, and undone with it.
export2=$work/export2
mkdir -p "$export2"
printf 'raw' >"$export2/photo.CR2"
exiftool -q -o "$export2/photo.xmp" -XMP-xmp:Rating=5 "$library/other.jpg"
foreign=$(base64 -w0 "$export2/photo.xmp")
entries="[{\"fromPath\":\"$library/photo.jpg\",\"toPath\":\"$export2/photo.jpg\",\"action\":\"copy\"},{\"fromPath\":\"$library/other.jpg\",\"toPath\":\"$export2/other.jpg\",\"action\":\"copy\"}]"
applied=$(invoke apply_sort_plan_cmd "{\"req\":{\"entries\":$entries,\"dryRun\":false},\"xmpSidecars\":true}")
check "a sidecar beside each copy" "[\"$export2/photo.jpg.xmp\",\"$export2/other.xmp\"]" \
  "$(jq -c 'fromjson | [.[] | select(.action == "sidecar") | .toPath]' <<<"$applied")"
sidecar=$export2/other.xmp
check "it holds other.jpg's tags" '{"Subject":[500,"50%","5_0","a\\b","BEACH"]}' "$(subjects)"
check "photo.CR2's sidecar untouched" "$foreign" "$(base64 -w0 "$export2/photo.xmp")"
check "listed as an export of 2 files" '["copy",2]' \
  "$(invoke list_operation_manifests '{}' | jq -c '.[0] | [.action, .fileCount]')"
invoke undo_last_manifest '{}' >/dev/null
check "undone with the export" "photo.CR2 photo.xmp" "$(cd "$export2" && ls -A | xargs)"
check "photo.CR2's sidecar still untouched" "$foreign" "$(base64 -w0 "$export2/photo.xmp")"

# Only catalogued files, named exactly.
rejects "unknown media" write_xmp_sidecar_for_media '{"mediaId":999,"keywords":["x"]}' \
  "Media not found"
rejects "relative path" write_xmp_sidecar '{"filePath":"photo.jpg","keywords":["x"]}' \
  'not an absolute path: "photo.jpg"'
rejects "dot-dot path" write_xmp_sidecar \
  "{\"filePath\":\"$library/../library/photo.jpg\",\"keywords\":[\"x\"]}" \
  "not a normalised path: \"$library/../library/photo.jpg\""
rejects "uncatalogued file" write_xmp_sidecar \
  "{\"filePath\":\"$work/home/notes.jpg\",\"keywords\":[\"x\"]}" "not a catalogued file: $work/home/notes.jpg"
rejects "NUL in the path" write_xmp_sidecar \
  "{\"filePath\":\"$library/photo.jpg\\u0000.txt\",\"keywords\":[\"x\"]}" \
  "path contains a NUL character: \"$library/photo.jpg\\0.txt\""
check "nothing written outside the library" no "$([[ -e $work/home/notes.xmp ]] && echo yes || echo no)"

exit $((failures > 0))
