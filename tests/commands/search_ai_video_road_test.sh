#!/usr/bin/env bash
# Search, duplicates, the AI commands and the video commands through `sorvi invoke`, on
# a library made and scanned here, with the real worker scripts on the synthetic models
# of workers/tests (a solid blue picture is a "beach" and the best match of "sea"; a
# blue cell of the detector's grid is a face). ffmpeg is reached through a wrapper that
# notes each run, so the refusals are seen to come before the tool starts.
# Usage: search_ai_video_road_test.sh PATH_TO_SORVI WORKERS_PYTHON SYNTHETIC_MODELS_SCRIPT
#        WHEELS_DIR
set -euo pipefail
sorvi=$1
workers_python=$2
synthetic_models=$3
wheels=$4
source "$(dirname "$0")/../testing/invoke_checks.sh"
sources=$(cd "$(dirname "$0")/../.." && pwd)

# ---- The private environment and the models ---------------------------------------------
# A venv without pip whose packages are the development environment's, marked as holding
# the pinned package set. Should the mark ever be stale, the environment is made again
# from the local wheels (slower, never online).
"$workers_python" - "$data/ml_python" <<'EOF'
import pathlib, subprocess, sys, sysconfig, venv
target = pathlib.Path(sys.argv[1])
venv.create(target, with_pip=False, symlinks=True)
purelib = subprocess.check_output(
    [str(target / "bin" / "python"), "-c",
     "import sysconfig; print(sysconfig.get_paths()['purelib'])"], text=True).strip()
pathlib.Path(purelib, "development_packages.pth").write_text(
    sysconfig.get_paths()["purelib"] + "\n")
EOF
label=$(grep -oP 'kMarkerLabel = "\K[^"]+' "$sources/src/core/ai/python_runtime.cc")
echo "$label+$(sha256sum "$sources/workers/requirements.txt" | cut -c1-16)" \
  >"$data/ml_python/.runtime-version"
"$workers_python" -B "$synthetic_models" "$data" >/dev/null
export SORVI_PYTHON=$workers_python PIP_NO_INDEX=1 PIP_FIND_LINKS=$wheels PIP_NO_CACHE_DIR=1
# Model files are never fetched: any download would go to a closed loopback port.
export SORVI_MODEL_STORE=https://127.0.0.1:9

mkdir -p "$work/bin"
runs=$work/ffmpeg-runs
cat >"$work/bin/ffmpeg" <<EOF
#!/bin/sh
echo "\$*" >>'$runs'
exec /usr/bin/ffmpeg "\$@"
EOF
chmod +x "$work/bin/ffmpeg"
export PATH=$work/bin:$PATH
ffmpeg_runs() { if [[ -f $runs ]]; then wc -l <"$runs"; else echo 0; fi; }

# ---- The library -------------------------------------------------------------------------
# sea.jpg solid blue (beach, outdoor, the best match of "sea"), forest.jpg green, a red
# seaside.jpg found by its name only, two copies of a grey picture, face.jpg one face on
# white, scenes.mp4 a second of red then two of blue, face.mp4 a face on white.
library=$work/library
mkdir -p "$library"
picture() { /usr/bin/convert -size 64x48 "xc:$2" "$library/$1"; }
picture sea.jpg blue
picture forest.jpg green
picture seaside.jpg red
picture grey.jpg gray50
cp "$library/grey.jpg" "$library/grey-copy.jpg"
/usr/bin/convert -size 640x480 xc:white -fill blue -draw 'rectangle 96,96 127,127' \
  "$library/face.jpg"
ffmpeg -loglevel error -f lavfi -i color=c=red:s=160x120:d=1:r=25 -f lavfi \
  -i color=c=blue:s=160x120:d=2:r=25 -filter_complex '[0:v][1:v]concat=n=2:v=1' \
  -pix_fmt yuv420p "$library/scenes.mp4"
ffmpeg -loglevel error -f lavfi \
  -i 'color=c=white:s=640x480:d=3:r=25,drawbox=x=96:y=96:w=32:h=32:color=blue:t=fill' \
  -pix_fmt yuv444p "$library/face.mp4"
day=1
for file in sea.jpg forest.jpg seaside.jpg grey.jpg grey-copy.jpg face.jpg scenes.mp4 face.mp4; do
  TZ=UTC touch -d "2020-01-$(printf '%02d' $day) 12:00:00" "$library/$file"
  day=$((day + 1))
done

answers "add folder" add_library_folder "{\"path\":\"$library\"}" null
events=$(invoke --events --wait-event scan-done --timeout-ms 300000 start_scan \
  "{\"paths\":[\"$library\"],\"sessionId\":\"road\"}" 2>/dev/null)
check "scan done" '{"sessionId":"road","discovered":8,"indexedOk":8,"indexedFailed":0,"missingRoots":[],"outOfReach":[]}' \
  "$(jq -c 'select(.event? == "scan-done") | .payload' <<<"$events")"
items=$(invoke get_media_items '{"offset":0,"limit":100,"sortBy":"","ascending":true}')
id_of() { jq ".[] | select(.fileName == \"$1\") | .id" <<<"$items"; }
names() { jq -c '[.[].fileName]'; }

# ---- Scene labels on request ---------------------------------------------------------------
rejects "label an unknown item" run_ai_heuristic_one '{"mediaId":999}' "No media with id 999"
sea=$(invoke run_ai_heuristic_one "{\"mediaId\":$(id_of sea.jpg)}")
check "sea labelled" '["beach","outdoor","sea.jpg"]' \
  "$(jq -c '[(.sceneTags | fromjson | .[0].label), .indoorOutdoor, .fileName]' <<<"$sea")"
forest=$(invoke run_ai_heuristic_one "{\"mediaId\":$(id_of forest.jpg)}")
check "forest labelled" '"hiking"' "$(jq -c '.sceneTags | fromjson | .[0].label' <<<"$forest")"

# ---- Search ------------------------------------------------------------------------------
# Only sea.jpg and forest.jpg have embeddings: the semantic ranking holds both (it has no
# floor), sea first; the text hits follow, sea.jpg not again.
answers "blank query" search_media_cmd '{"query":"   "}' '[]'
found=$(invoke search_media_cmd '{"query":"  sea "}')
check "semantic hits, then text hits" '["sea.jpg","forest.jpg","seaside.jpg"]' "$(names <<<"$found")"
check "semantic hits carry their transcript column, text hits null" '[true,true,true]' \
  "$(jq -c '[.[] | has("transcript")]' <<<"$found")"
check "a wildcard finds every file by name" 8 \
  "$(invoke search_media_cmd '{"query":"%"}' | jq length)"
answers "vector search" vector_search_cmd '{"query":"sea"}' "[$(id_of sea.jpg),$(id_of forest.jpg)]"
answers "vector search, limit 0 asks for one" vector_search_cmd '{"query":"sea","limit":0}' \
  "[$(id_of sea.jpg)]"
answers "vector search, null limit" vector_search_cmd '{"query":"coast","limit":null}' \
  "[$(id_of sea.jpg),$(id_of forest.jpg)]"
answers "vector search, blank" vector_search_cmd '{"query":" "}' '[]'

mv "$data/models/clip" "$data/models/clip-away"
check "without the models: text hits only" '["sea.jpg","seaside.jpg"]' \
  "$(invoke search_media_cmd '{"query":"sea"}' | names)"
rejects "vector search without the models" vector_search_cmd '{"query":"sea"}' \
  "Semantic search is not ready yet — AI models are still downloading in the background."
mv "$data/models/clip-away" "$data/models/clip"
# A model file that fails its check is fetched again, which fails here: the semantic
# half fails and the text hits answer alone.
text_model=$data/models/clip/mobileclip2_s3/text.onnx
mv "$text_model" "$text_model.kept"
: >"$text_model"
check "a failing semantic search leaves the text hits" '["sea.jpg","seaside.jpg"]' \
  "$(invoke search_media_cmd '{"query":"sea"}' 2>/dev/null | names)"
mv "$text_model.kept" "$text_model"

# ---- Duplicate groups ----------------------------------------------------------------------
dups=$(invoke --events get_duplicate_groups '{"nearThreshold":0}')
check "progress events, then the answer" '["loading","exact","near","burst","done"]' \
  "$(head -n -1 <<<"$dups" | jq -c -s '[.[] | select(.event == "dup-analyze-progress") | .payload.phase]')"
check "progress payloads" '[[0,1],[0,8],[1,8],[2,8],[2,8]]' \
  "$(head -n -1 <<<"$dups" | jq -c -s '[.[] | .payload | [.current, .total]]')"
groups=$(tail -n 1 <<<"$dups")
# Solid pictures, the blank face pictures and the first frames of the videos share their
# difference hashes, but hashes so plain link only pictures that agree cell by cell: the
# face photo and the face video, whose frame is that photo. Solid pictures, the red one
# and the red first scene too, have nothing to compare and link nothing.
check "the groups" \
  '[["exact_duplicate",["grey-copy.jpg","grey.jpg"]],["near_duplicate",["face.jpg","face.mp4"]]]' \
  "$(jq -c '[.[] | [.reason, ([.items[].fileName] | sort)]]' <<<"$groups")"
check "keepers among the members, ids unique UUIDs" true \
  "$(jq 'all(.[]; (.bestId as $b | [.items[].id] | index($b)) != null and (.id | test("^[0-9a-f-]{36}$"))) and ([.[].id] | unique | length) == length' <<<"$groups")"
# The outline the page reads at start: the same groups in the same order, each member its
# id, bytes and favourite mark alone.
members='[.[] | [.reason, .confidence, .bestId, [.items[] | {id, fileSize, isProtected}]]]'
check "the outline of the groups" "$(jq -c "$members" <<<"$groups")" \
  "$(invoke get_duplicate_outline '{"nearThreshold":0}' | jq -c '[.[] | [.reason, .confidence, .bestId, .items]]')"

# ---- Faces on request ----------------------------------------------------------------------
answers "face models present" face_ensure_models '{}' null
rejects "faces of an unknown item" face_index_media '{"mediaId":999}' "Media not found"
answers "faces of a photo" face_index_media "{\"mediaId\":$(id_of face.jpg)}" \
  '{"count":1,"framePreviewPath":null,"indexedFrameSecs":null}'
answers "a photo ignores the frame time" face_index_media \
  "{\"mediaId\":$(id_of face.jpg),\"frameSecs\":2,\"mergeWithExisting\":true}" \
  '{"count":1,"framePreviewPath":null,"indexedFrameSecs":null}'
answers "a video without a time" face_index_media "{\"mediaId\":$(id_of face.mp4)}" \
  '{"count":1,"framePreviewPath":null,"indexedFrameSecs":null}'
at=$(invoke face_index_media "{\"mediaId\":$(id_of face.mp4),\"frameSecs\":1.5}")
check "a video at 1.5 s" '[1,1.5,true]' \
  "$(jq -c '[.count, .indexedFrameSecs, (.framePreviewPath | endswith("_at_1500ms.jpg"))]' <<<"$at")"
check "its frame is on disk" yes "$([[ -f $(jq -r .framePreviewPath <<<"$at") ]] && echo yes)"

# ---- Scene labels in a batch ---------------------------------------------------------------
answers "a batch of limit 0 labels one item" run_ai_heuristic_batch '{"limit":0}' 1

# ---- Video commands --------------------------------------------------------------------------
scenes=$library/scenes.mp4
before=$(ffmpeg_runs)
rejects "a threshold that is no plain number" video_scene_timestamps \
  "{\"path\":\"$scenes\",\"threshold\":\"0.3)',drawtext=text='x\"}" \
  "scene threshold is not a number: \"0.3)',drawtext=text='x\""
rejects "an exponent" video_scene_timestamps "{\"path\":\"$scenes\",\"threshold\":\"1e-1\"}" \
  'scene threshold is not a number: "1e-1"'
rejects "a file outside the library" video_scene_timestamps \
  '{"path":"/etc/passwd","threshold":"0.3"}' "not a catalogued media file: /etc/passwd"
rejects "a relative path" video_filmstrip_paths '{"path":"scenes.mp4","everySecs":1}' \
  'not an absolute path: "scenes.mp4"'
rejects "a path with a NUL" video_filmstrip_paths '{"path":"/tmp/a\u0000b","everySecs":1}' \
  'path contains a NUL character: "/tmp/a\0b"'
rejects "a URL" video_filmstrip_paths '{"path":"http://127.0.0.1:9/x.mp4","everySecs":1}' \
  'not an absolute path: "http://127.0.0.1:9/x.mp4"'
check "no ffmpeg run for a refusal" "$before" "$(ffmpeg_runs)"

answers "scene times" video_scene_timestamps \
  "{\"path\":\"$library/./other/../scenes.mp4\",\"threshold\":\"0.4\"}" '[1.0]'
check "the tool got the threshold and a file: path" yes \
  "$(grep -qF -- "-i file:$scenes -filter:v select='gt(scene,0.4)',showinfo" "$runs" && echo yes)"
answers "no scene in a photo" video_scene_timestamps \
  "{\"path\":\"$library/sea.jpg\",\"threshold\":\"0.4\"}" '[]'

stem=$(printf '%s' "$scenes" | base64 -w0 | tr '+/' '-_' | tr -d '=')
strip=$data/thumbs/filmstrip/$stem
answers "filmstrip every second" video_filmstrip_paths "{\"path\":\"$scenes\",\"everySecs\":1}" \
  "[\"${strip}_0001.jpg\",\"${strip}_0002.jpg\",\"${strip}_0003.jpg\"]"
answers "filmstrip every two seconds: its own frames only" video_filmstrip_paths \
  "{\"path\":\"$scenes\",\"everySecs\":2}" "[\"${strip}_0001.jpg\",\"${strip}_0002.jpg\"]"
rejects "filmstrip every 0 s" video_filmstrip_paths "{\"path\":\"$scenes\",\"everySecs\":0}" \
  "ffmpeg failed"

frames=$data/thumbs/video_frames/$stem
rejects "frame of an unknown item" preview_video_frame_at_secs '{"mediaId":999,"secs":1}' \
  "Media not found"
rejects "frame of a photo" preview_video_frame_at_secs \
  "{\"mediaId\":$(id_of sea.jpg),\"secs\":1}" "Not a video"
answers "frame before the start" preview_video_frame_at_secs \
  "{\"mediaId\":$(id_of scenes.mp4),\"secs\":-3}" "\"${frames}_at_-3000ms.jpg\""
grep -qF -- "-ss 0.000 -i file:$scenes" "$runs" || check "seek to 0" found missing
answers "frame past the end" preview_video_frame_at_secs \
  "{\"mediaId\":$(id_of scenes.mp4),\"secs\":999}" "\"${frames}_at_999000ms.jpg\""
grep -qF -- "-ss 2.960 -i file:$scenes" "$runs" || check "seek before the end" found missing
check "frames on disk" "$(printf '%s\n' "${frames}_at_-3000ms.jpg" "${frames}_at_999000ms.jpg")" \
  "$(ls "$frames"_at_*)"

exit $((failures > 0))
