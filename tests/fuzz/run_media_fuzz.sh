#!/usr/bin/env bash
# Builds the EXIF/XMP fuzz target with clang, libFuzzer and AddressSanitizer and runs it.
#   tests/fuzz/run_media_fuzz.sh BUILD_DIR SECONDS
# Seeds are generated here (convert, exiftool, heif-enc); new inputs stay in
# BUILD_DIR/corpus, so later runs start from what earlier ones found. Any crash, leak or
# sanitizer report fails the run and leaves its input in BUILD_DIR/artifacts.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:?build folder}"
seconds="${2:?seconds}"
cxx="${SORVI_FUZZ_CXX:-clang++-19}"
command -v "$cxx" >/dev/null || { echo "run_media_fuzz: $cxx not found (scripts/setup installs it)"; exit 1; }

cmake -S "$here/media_metadata" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo --log-level=WARNING >/dev/null
cmake --build "$build" -j 2 >/dev/null

seeds="$build/seeds"
if [ ! -d "$seeds" ]; then
  mkdir -p "$seeds.tmp"
  cd "$seeds.tmp"
  /usr/bin/convert -size 24x16 gradient:red-blue photo.jpg
  exiftool -q -overwrite_original -Make=Canon -Model="EOS R5" -LensModel=RF50 \
    -DateTimeOriginal="2021:08:09 10:11:12" -ISO=400 -FNumber=2.8 -ExposureTime=1/250 \
    -FocalLength=50 -GPSLatitude=60.17 -GPSLatitudeRef=N -GPSLongitude=24.94 \
    -GPSLongitudeRef=W -Software="Snipping Tool" -XMP-photoshop:City=Lisboa \
    -XMP-photoshop:Country=Portugal -XMP-iptcCore:Location=Alfama photo.jpg
  /usr/bin/convert photo.jpg photo.png && exiftool -q -q -overwrite_original -Make=Nikon photo.png
  /usr/bin/convert photo.jpg photo.webp && exiftool -q -overwrite_original -Make=Sony photo.webp
  /usr/bin/convert photo.jpg photo.tif && exiftool -q -overwrite_original -Make=Pentax photo.tif
  heif-enc -q 30 photo.jpg -o photo.heic >/dev/null
  printf '%080d<x:xmpmeta photoshop:City="Porto" Iptc4xmpCore:CountryName="Portugal">' 0 > xmp.txt
  cd - >/dev/null
  mv "$seeds.tmp" "$seeds"
fi

mkdir -p "$build/corpus" "$build/artifacts"
ASAN_OPTIONS=detect_leaks=1 "$build/media_metadata_fuzzer" "$build/corpus" "$seeds" \
  -dict="$here/media_metadata/media_metadata.dict" -max_total_time="$seconds" -max_len=65536 \
  -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/artifacts/" \
  2>"$build/last_run.log" || { tail -60 "$build/last_run.log"; exit 1; }
grep -E "^stat::(number_of_executed_units|new_units_added)" "$build/last_run.log" || true
