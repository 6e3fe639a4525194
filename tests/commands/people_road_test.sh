#!/usr/bin/env bash
# Faces and people through `sorvi invoke` on a scanned library whose faces are written
# straight into the catalogue (as face indexing would leave them): naming by the name
# rule, bulk naming, renaming into a merge, categories, covers, matching, the people
# overview, manual links, people seen together, deleting faces and people, the limits
# each command holds to, and the exact rejection texts.
# Usage: people_road_test.sh PATH_TO_SORVI
set -euo pipefail
sorvi=$1
source "$(dirname "$0")/../testing/invoke_checks.sh"

library=$work/library
mkdir -p "$library"
/usr/bin/convert -size 64x48 xc:gray50 "$library/alpha.jpg"
/usr/bin/convert -size 64x48 xc:red "$library/beta.jpg"
/usr/bin/convert -size 64x48 xc:blue "$library/gamma.jpg"
scan_library "$library"
a=$(id_of alpha.jpg)
b=$(id_of beta.jpg)
c=$(id_of gamma.jpg)

# Six faces. Embeddings are packed little-endian floats: [1,0], [0,1], [0.6,0.8],
# [-1,0], [0,-1]. Face 3's box is no list of numbers; face 4 comes from a video frame
# and has a preview inside the preview folder, recorded relative to the data folder as
# face rows record it now; face 5 one outside it, recorded whole as rows of earlier
# builds did.
previews=$data/thumbs/face_previews
mkdir -p "$previews"
echo preview >"$previews/4.jpg"
echo keep >"$work/outside.jpg"
sqlite3 "$data/sorvi.db" "INSERT INTO face_instances
  (id, media_item_id, bbox_json, embedding, face_preview_path, source_frame_secs) VALUES
  (1, $a, '[10,20,30,40]', X'0000803F00000000', NULL, NULL),
  (2, $b, '[1.5,2,3,4]', X'0000803F00000000', NULL, NULL),
  (3, $b, 'not a box', X'000000000000803F', NULL, NULL),
  (4, $c, '[5,5,5,5]', X'9A99193FCDCC4C3F', 'thumbs/face_previews/4.jpg', 2.5),
  (5, $c, '[6,6,6,6]', X'000080BF00000000', '$work/outside.jpg', NULL),
  (6, $b, '[7,7,7,7]', X'00000000000080BF', NULL, NULL);"

people() { invoke face_list_people '{}'; }
faces_of() { invoke face_list_for_media "{\"mediaId\":$1}" | jq -c '[.[] | [.id, .personId]]'; }

# ---- The name rule -----------------------------------------------------------------------
answers "link by name makes ANN" media_assign_person_by_name \
  "{\"mediaItemId\":$c,\"displayName\":\"ANN\"}" 1
answers "'  ann ' finds ANN" face_assign_name '{"faceInstanceId":1,"displayName":"  ann "}' 1
answers "link again: same person" media_assign_person_by_name \
  "{\"mediaItemId\":$c,\"displayName\":\" Ann\"}" 1
answers "ANN shows in two items" face_list_people '{}' \
  '[{"id":1,"displayName":"ANN","faceCount":2}]'
for name in '""' '"   "' '"\t\n"'; do
  rejects "blank name $name" face_assign_name "{\"faceInstanceId\":1,\"displayName\":$name}" \
    "Name is empty"
  rejects "blank link name $name" media_assign_person_by_name \
    "{\"mediaItemId\":$a,\"displayName\":$name}" "Name is empty"
  rejects "blank rename $name" face_reassign_person_display_name \
    "{\"personId\":1,\"displayName\":$name}" "Name is empty"
done
rejects "bulk: the name first" face_assign_name_bulk '{"faceInstanceIds":[],"displayName":" "}' \
  "Name is empty"
rejects "bulk: no faces" face_assign_name_bulk '{"faceInstanceIds":[],"displayName":"Bob"}' \
  "No faces selected"
answers "bulk makes Bob" face_assign_name_bulk '{"faceInstanceIds":[2,3],"displayName":"Bob"}' 2
answers "Bob's faces" face_list_for_media "{\"mediaId\":$b}" \
  "[{\"id\":2,\"mediaItemId\":$b,\"bbox\":[1.5,2.0,3.0,4.0],\"personId\":2,\"personName\":\"Bob\",\"matchConfidence\":null,\"facePreviewPath\":null},{\"id\":3,\"mediaItemId\":$b,\"bbox\":[],\"personId\":2,\"personName\":\"Bob\",\"matchConfidence\":null,\"facePreviewPath\":null},{\"id\":6,\"mediaItemId\":$b,\"bbox\":[7.0,7.0,7.0,7.0],\"personId\":null,\"personName\":null,\"matchConfidence\":null,\"facePreviewPath\":null}]"
check "a video face keeps its frame time" '[2.5,null]' \
  "$(invoke face_list_for_media "{\"mediaId\":$c}" | jq -c '[.[].sourceFrameSecs]')"
check "previews are shown whole, wherever the data folder is" "[\"$previews/4.jpg\",\"$work/outside.jpg\"]" \
  "$(invoke face_list_for_media "{\"mediaId\":$c}" | jq -c '[.[].facePreviewPath]')"
rejects "a person that does not exist" face_set_assignment \
  '{"faceInstanceId":1,"personId":42}' "FOREIGN KEY constraint failed"
check "the failed assignment changed nothing" '[[1,1]]' "$(faces_of "$a")"

# ---- Categories and covers ---------------------------------------------------------------------
answers "category ' Family '" face_set_person_social_category \
  '{"personId":1,"category":" Family "}' null
answers "stored as family" face_list_people '{}' \
  '[{"id":1,"displayName":"ANN","faceCount":2,"socialCategory":"family"},{"id":2,"displayName":"Bob","faceCount":1}]'
rejects "category Colleagues" face_set_person_social_category \
  '{"personId":1,"category":" Colleagues "}' "Invalid category: colleagues"
rejects "category ÉQUIPE lower-cased whole" face_set_person_social_category \
  '{"personId":1,"category":"ÉQUIPE"}' "Invalid category: équipe"
answers "category FRIENDS" face_set_person_social_category \
  '{"personId":2,"category":"FRIENDS"}' null
answers "blank category clears" face_set_person_social_category \
  '{"personId":2,"category":"   "}' null
answers "absent category clears" face_set_person_social_category '{"personId":1}' null
answers "no categories left" face_list_people '{}' \
  '[{"id":1,"displayName":"ANN","faceCount":2},{"id":2,"displayName":"Bob","faceCount":1}]'
answers "category other" face_set_person_social_category '{"personId":1,"category":"other"}' null

rejects "cover linked by hand only" face_set_person_cover \
  "{\"personId\":1,\"mediaItemId\":$c}" "That photo does not include this person."
rejects "cover of another's face" face_set_person_cover \
  "{\"personId\":1,\"mediaItemId\":$b}" "That photo does not include this person."
answers "cover with ANN's face" face_set_person_cover "{\"personId\":1,\"mediaItemId\":$a}" null
overview=$(invoke face_list_trombinoscope '{}')
check "overview: named rows, then three unnamed faces" \
  "[[\"named\",1,\"ANN\",2,1,$a,\"other\"],[\"named\",2,\"Bob\",1,2,$b,null],[\"unnamed_cluster\",null,null,1,4,$c,null],[\"unnamed_cluster\",null,null,1,5,$c,null],[\"unnamed_cluster\",null,null,1,6,$b,null]]" \
  "$(jq -c '[.[] | [.rowKind, .personId, .displayName, .faceCount, .representativeFaceId, .mediaItemId, .socialCategory]]' <<<"$overview")"
check "overview: the cluster's faces and preview" "[[4],\"$previews/4.jpg\",[5,5,5,5]]" \
  "$(jq -c '.[2] | [.faceInstanceIds, .facePreviewPath, .bbox]' <<<"$overview")"
check "overview: unnamedLimit 0 groups one face" '[4]' \
  "$(invoke face_list_trombinoscope '{"unnamedLimit":0}' | jq -c '[.[] | select(.rowKind == "unnamed_cluster") | .representativeFaceId]')"
check "overview: a large unnamedLimit groups every face there is" '[4,5,6]' \
  "$(invoke face_list_trombinoscope '{"unnamedLimit":50000}' | jq -c '[.[] | select(.rowKind == "unnamed_cluster") | .representativeFaceId]')"
answers "cover cleared" face_set_person_cover '{"personId":1,"mediaItemId":null}' null

# ---- Renames and merges -------------------------------------------------------------------------
answers "Bob renamed Robert" face_reassign_person_display_name \
  '{"personId":2,"displayName":"  Robert "}' 2
answers "ANN renamed Ann: only case, nothing stored" face_reassign_person_display_name \
  '{"personId":1,"displayName":"Ann"}' 1
answers "unknown person renamed" face_reassign_person_display_name \
  '{"personId":77,"displayName":"Nobody"}' 77
answers "merge into itself" face_merge_people '{"keepId":2,"removeId":2}' null
answers "nothing merged" face_list_people '{}' \
  '[{"id":1,"displayName":"ANN","faceCount":2,"socialCategory":"other"},{"id":2,"displayName":"Robert","faceCount":1}]'
answers "link Robert by hand" media_assign_person_by_name \
  "{\"mediaItemId\":$c,\"displayName\":\"robert\"}" 2
answers "Robert renamed ann merges into ANN" face_reassign_person_display_name \
  '{"personId":2,"displayName":"ann"}' 1
answers "ANN keeps name and category" face_list_people '{}' \
  '[{"id":1,"displayName":"ANN","faceCount":3,"socialCategory":"other"}]'
check "Robert's faces went to ANN" "[[2,1],[3,1],[6,null]]" "$(faces_of "$b")"
answers "the merged link became one" media_list_manual_people "{\"mediaItemId\":$c}" \
  '[{"personId":1,"displayName":"ANN"}]'

# ---- Matching --------------------------------------------------------------------------------
# References: faces 1 and 2 at [1,0], face 3 at [0,1]. Face 4 ([0.6,0.8]) scores 0.8, as
# its embedding reads in the half precision faces are stored in since the first open;
# faces 5 and 6 score 0 and stay unassigned at the default threshold.
answers "limit 0 examines one face" face_match_unassigned '{"limit":0}' 1
answers "a negative limit examines one face" face_match_unassigned '{"limit":-5}' 0
answers "nothing else matches" face_match_unassigned '{"limit":100}' 0
check "face 4 matched with its score" '[[1,"ANN",0.7998046875]]' \
  "$(invoke face_list_by_ids '{"faceInstanceIds":[4]}' | jq -c '[.[] | [.personId, .personName, .matchConfidence]]')"

# ---- Face lists ----------------------------------------------------------------------------
check "by ids: id order, unknown skipped" '[1,4,6]' \
  "$(invoke face_list_by_ids '{"faceInstanceIds":[6,99,4,1,4]}' | jq -c '[.[].id]')"
answers "by ids: none" face_list_by_ids '{"faceInstanceIds":[]}' '[]'
check "person: all faces" '[1,2,3,4]' \
  "$(invoke face_list_for_person '{"personId":1}' | jq -c '[.[].id]')"
check "person: limit 0 lists one" '[1]' \
  "$(invoke face_list_for_person '{"personId":1,"limit":0}' | jq -c '[.[].id]')"
check "person: limit 100000 is held to the maximum" '[1,2,3,4]' \
  "$(invoke face_list_for_person '{"personId":1,"limit":100000}' | jq -c '[.[].id]')"

# ---- People seen together ----------------------------------------------------------------------
cid=$(invoke face_assign_name '{"faceInstanceId":6,"displayName":"Cid"}')
answers "ANN is seen with Cid" co_occurring_people_cmd '{"personId":1}' \
  "[{\"personId\":$cid,\"displayName\":\"Cid\",\"sharedMediaCount\":1}]"
answers "Cid is seen with ANN; limit 500 held to 50" co_occurring_people_cmd \
  "{\"personId\":$cid,\"limit\":500}" '[{"personId":1,"displayName":"ANN","sharedMediaCount":1}]'
answers "limit 0 lists one" co_occurring_people_cmd "{\"personId\":$cid,\"limit\":0}" \
  '[{"personId":1,"displayName":"ANN","sharedMediaCount":1}]'

# ---- Assignments, links and deletions ----------------------------------------------------------
answers "face 6 cleared" face_clear_assignment '{"faceInstanceId":6}' null
answers "face 5 given to Cid" face_set_assignment "{\"faceInstanceId\":5,\"personId\":$cid}" null
answers "face 5 unassigned" face_set_assignment '{"faceInstanceId":5,"personId":null}' null
check "assignments" "[[4,1],[5,null]]" "$(faces_of "$c")"
answers "link removed" media_remove_person_link "{\"mediaItemId\":$c,\"personId\":1}" null
answers "missing link removed" media_remove_person_link "{\"mediaItemId\":$c,\"personId\":1}" null
answers "no manual links" media_list_manual_people "{\"mediaItemId\":$c}" '[]'

answers "empty cluster" face_delete_unnamed_cluster '{"faceInstanceIds":[]}' null
answers "delete faces 4 and 5" face_delete_face_instances '{"faceInstanceIds":[4,5,99]}' null
check "preview inside the folder removed" no "$([[ -e $previews/4.jpg ]] && echo yes || echo no)"
check "file outside the folder kept" yes "$([[ -e $work/outside.jpg ]] && echo yes || echo no)"
check "gamma has no face left" '[]' "$(faces_of "$c")"
check "gamma's face count recounted" 0 \
  "$(invoke get_media_item_by_id_cmd "{\"id\":$c}" | jq .faceCount)"
answers "cluster of face 6 deleted" face_delete_unnamed_cluster '{"faceInstanceIds":[6]}' null
check "beta's face count recounted" 2 \
  "$(invoke get_media_item_by_id_cmd "{\"id\":$b}" | jq .faceCount)"

answers "Cid deleted" face_delete_person "{\"personId\":$cid}" null
answers "ANN deleted" face_delete_person '{"personId":1}' null
answers "nobody left" face_list_people '{}' '[]'
check "ANN's faces stay, unassigned" "[[2,null],[3,null]]" "$(faces_of "$b")"
answers "unknown person deleted" face_delete_person '{"personId":1}' null

exit $((failures > 0))
