#!/usr/bin/env bash
# A fresh data directory holds no media: `sorvi invoke get_media_count` prints 0.
# Usage: cli_door_media_count_test.sh PATH_TO_SORVI
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
count=$(HOME="$work/home" "$1" invoke --data-dir "$work/data" get_media_count)
test "$count" = 0
