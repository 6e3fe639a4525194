#!/usr/bin/env bash
# Runs a test program under a fresh virtual display, with a scratch home so that
# nothing (WebKit's caches, fontconfig, GStreamer's registry) touches the real one.
# A display that failed to start (the program exits 3) is tried again.
set -u
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home" XDG_CACHE_HOME="$scratch/cache" XDG_CONFIG_HOME="$scratch/config" \
       XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -p "$HOME" "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
code=3
for attempt in 1 2 3; do
  xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" "$@"
  code=$?
  [ "$code" -ne 3 ] && exit "$code"
  echo "run_under_xvfb: the virtual display did not start (attempt $attempt)" >&2
  sleep 1
done
exit "$code"
