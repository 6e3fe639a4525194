#!/usr/bin/env bash
# Drives `sorvi invoke` as a script would, against a fresh data directory.
# Usage: cli_door_script_test.sh PATH_TO_SORVI
set -euo pipefail
sorvi=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Never the real home: the default data directory must land in the scratch folder.
export HOME=$work/home
unset XDG_DATA_HOME SORVI_DATA_DIR

failures=0
check() {  # check NAME EXPECTED ACTUAL
  if [[ "$2" != "$3" ]]; then
    echo "FAIL $1: expected [$2], got [$3]" >&2
    failures=$((failures + 1))
  fi
}

taxonomy='["wedding","birthday","concert","graduation","funeral","beach","pool_resort","hiking","skiing","camping","city_break","transit_car","transit_train","on_water","flight","dining","nightlife","sports_fitness","home_cozy","pets_animals","screenshot_ui","document_scan","technical_reference"]'

out=$("$sorvi" invoke --data-dir "$work/d1" get_smart_label_taxonomy)
check "taxonomy" "$taxonomy" "$out"
check "catalogue created" "yes" "$([[ -f $work/d1/sorvi.db && -d $work/d1/thumbs ]] && echo yes)"

set +e
err=$("$sorvi" invoke --data-dir "$work/d1" nope 2>&1 >/dev/null)
code=$?
set -e
check "unknown command exit" 1 "$code"
check "unknown command text" "Command nope not found" "$err"

set +e
err=$("$sorvi" invoke --data-dir "$work/d1" get_media_items '{"offset":1.5}' 2>&1 >/dev/null)
code=$?
set -e
check "bad argument exit" 1 "$code"
check "bad argument text" \
  'invalid args `offset` for command `get_media_items`: invalid type: floating point `1.5`, expected i64' \
  "$err"

# SORVI_DATA_DIR chooses the data directory; without it, the XDG default under HOME.
SORVI_DATA_DIR=$work/d2 "$sorvi" invoke list_library_profiles_cmd >/dev/null
check "SORVI_DATA_DIR" "yes" "$([[ -f $work/d2/sorvi.db ]] && echo yes)"
"$sorvi" invoke list_library_profiles_cmd >/dev/null
check "default data directory" "yes" \
  "$([[ -f $HOME/.local/share/com.sorvi.app/sorvi.db ]] && echo yes)"

exit $((failures > 0))
