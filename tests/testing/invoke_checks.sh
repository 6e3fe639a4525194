# Checks for scripts that drive `sorvi invoke` against a scratch data directory.
# Source it after setting `sorvi` (the program) and `data` (the data directory); end
# the script with `exit $((failures > 0))`.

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

# rejects NAME COMMAND ARGS_JSON EXPECTED: the call fails with exactly that text.
rejects() {
  local err code
  set +e
  err=$(invoke "$2" "$3" 2>&1 >/dev/null)
  code=$?
  set -e
  check "$1 exit" 1 "$code"
  check "$1" "$4" "$err"
}
