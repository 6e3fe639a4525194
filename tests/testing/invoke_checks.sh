# For scripts that drive `sorvi invoke`: a scratch folder `work` (removed on exit) that
# is also the home directory, the data directory `data` inside it, and checks. Source
# it after setting `sorvi` (the program); end the script with `exit $((failures > 0))`.

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Never the real home or the user's data directory.
export HOME=$work/home
unset XDG_DATA_HOME SORVI_DATA_DIR
data=$work/data

failures=0

check() {  # check NAME EXPECTED ACTUAL
  if [[ "$2" != "$3" ]]; then
    echo "FAIL $1: expected [$2], got [$3]" >&2
    failures=$((failures + 1))
  fi
}

invoke() { "$sorvi" invoke --data-dir "$data" "$@"; }

# answers NAME COMMAND ARGS_JSON EXPECTED: the call succeeds with exactly that JSON.
answers() {
  local out
  out=$(invoke "$2" "$3") || { check "$1" "$4" "(failed)"; return; }
  check "$1" "$4" "$out"
}

# rejects NAME COMMAND ARGS_JSON EXPECTED: the call fails with exactly that text, the
# last line of standard error (what the command logged before goes first).
rejects() {
  local err code
  set +e
  err=$(invoke "$2" "$3" 2>&1 >/dev/null)
  code=$?
  set -e
  check "$1 exit" 1 "$code"
  check "$1" "$4" "$(tail -n 1 <<<"$err")"
}

# scan_library FOLDER: adds the folder to the library and scans it to the end; then
# `id_of NAME` gives the id of the catalogued file of that name.
scan_library() {
  answers "add folder $1" add_library_folder "{\"path\":\"$1\"}" null
  invoke --wait-event scan-done --timeout-ms 300000 start_scan \
    "{\"paths\":[\"$1\"],\"sessionId\":\"scan\"}" >/dev/null 2>&1
  scanned_items=$(invoke get_media_items '{"offset":0,"limit":100000,"sortBy":"","ascending":true}')
}
id_of() { jq ".[] | select(.fileName == \"$1\") | .id" <<<"$scanned_items"; }
