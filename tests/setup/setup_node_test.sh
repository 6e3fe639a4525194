#!/usr/bin/env bash
# scripts/setup-node against fake `node`, `npm`, `apt-cache`, `apt-get` and `sudo` on a
# PATH of their own: which Node.js versions go on, what it installs from apt and when,
# and the one line it stops with. The fakes record every apt-get call, so "installed
# nothing" is checked, not assumed; the last case goes through scripts/setup itself.
# Usage: setup_node_test.sh SCRIPTS_DIR
set -euo pipefail
scripts=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
check() {  # check NAME EXPECTED ACTUAL
  if [[ "$2" != "$3" ]]; then
    echo "FAIL $1: expected [$2], got [$3]" >&2
    failures=$((failures + 1))
  fi
}
check_match() {  # check_match NAME REGEX ACTUAL
  if [[ ! "$3" =~ $2 ]]; then
    echo "FAIL $1: [$3] does not match [$2]" >&2
    failures=$((failures + 1))
  fi
}

# fake NAME BODY: a command on the fake PATH.
fake() {
  printf '#!/bin/bash\n%s\n' "$2" >"$bin/$1"
  chmod +x "$bin/$1"
}
fake_node() { fake node "echo v$1"; }

# machine NODE NPM CANDIDATE: a fresh fake machine. NODE is the version `node` reports
# ("" for no node), NPM yes or no, CANDIDATE what `apt-cache policy nodejs` offers.
# Installing nodejs puts the candidate's node, and npm, on PATH.
machine() {
  rm -rf "$work/machine"
  bin=$work/machine/bin
  log=$work/machine/apt.log
  mkdir -p "$bin"
  : >"$log"
  ln -s "$(command -v bash)" "$bin/bash"
  ln -s "$(command -v dirname)" "$bin/dirname"
  [ -z "$1" ] || fake_node "$1"
  [ "$2" = no ] || fake npm "echo 10.8.2"
  fake sudo 'exec "$@"'
  fake apt-cache "printf 'nodejs:\n  Installed: (none)\n  Candidate: %s\n' '$3'"
  local upstream=${3#*:} chmod
  chmod=$(command -v chmod)
  fake apt-get "echo \"\$*\" >>'$log'
case \" \$* \" in *' install '*' nodejs '*)
  printf '#!/bin/bash\necho v%s\n' '${upstream%%[+~-]*}' >'$bin/node'
  printf '#!/bin/bash\necho 9.2.0\n' >'$bin/npm'
  '$chmod' +x '$bin/node' '$bin/npm' ;;
esac"
}

# run_setup SCRIPT: runs it on the fake machine, setting out, err and code.
run_setup() {
  set +e
  out=$(PATH=$bin "$bin/bash" "$1" 2>"$work/err")
  code=$?
  set -e
  err=$(<"$work/err")
}
installs() { grep '^install ' "$log" | sed 's/.* --no-install-recommends //' | paste -sd' ' || true; }

# Cases that go on: NAME NODE NPM CANDIDATE INSTALLED
# (the apt packages it installs, "" for none; an accepted node touches apt not at all).
goes_on=(
  "20.19.0 goes on|20.19.0|yes|18.20.4+dfsg-1~deb12u3|"
  "22.13.0 goes on|22.13.0|yes|(none)|"
  "24.0.0 goes on|24.0.0|yes|(none)|"
  "a new major goes on|25.2.1|yes|(none)|"
  "no node, the release has 20.19|||20.19.2+dfsg-1|nodejs"
  "too old, the release has 22.14 with an epoch|18.19.0|yes|1:22.14.0-1nodesource1|nodejs"
  "Debian's node without npm|20.19.2|no|20.19.2+dfsg-1|npm"
)
for row in "${goes_on[@]}"; do
  IFS='|' read -r name node npm candidate installed <<<"$row"
  machine "$node" "${npm:-yes}" "$candidate"
  run_setup "$scripts/setup-node"
  check "$name: exit" 0 "$code"
  check "$name: installed" "$installed" "$(installs)"
  check "$name: errors" "" "$err"
  [ -n "$installed" ] || check "$name: apt untouched" "" "$(<"$log")"
done

# Cases that stop: NAME NODE CANDIDATE. Each stops with one line naming what to install
# and the version found, exits non-zero and installs nothing.
stops=(
  "18.19.0 with Debian 12's candidate|18.19.0|18.20.4+dfsg-1~deb12u3"
  "20.18.3 is short of 20.19|20.18.3|(none)"
  "odd line 21|21.7.3|(none)"
  "22.12.0 is short of 22.13|22.12.0|(none)"
  "odd line 23|23.11.0|(none)"
  "no node and no candidate||(none)"
)
for row in "${stops[@]}"; do
  IFS='|' read -r name node candidate <<<"$row"
  machine "$node" yes "$candidate"
  run_setup "$scripts/setup-node"
  check "$name: exit" 1 "$code"
  check "$name: stdout" "" "$out"
  check_match "$name: the line" \
    "^setup: the front end needs Node.js 20.19 or newer \(20.19\+, 22.13\+ or 24\+\), found ${node:+v}${node:-none}: install it" \
    "$err"
  check "$name: one line" 1 "$(wc -l <<<"$err")"
  check "$name: installed" "" "$(installs)"
done

# Through scripts/setup: the check comes before anything else is installed. It runs from
# a copy in an empty tree, so that a check that let it go on could touch nothing here.
machine 18.19.0 yes 18.20.4+dfsg-1~deb12u3
fake dpkg-query 'exit 1'
mkdir -p "$work/tree/scripts"
cp "$scripts/setup" "$scripts/setup-node" "$work/tree/scripts/"
run_setup "$work/tree/scripts/setup"
check "setup with 18.19.0: exit" 1 "$code"
check_match "setup with 18.19.0: the line" "^setup: the front end needs Node.js 20.19 .*found v18.19.0" "$err"
check "setup with 18.19.0: installed" "" "$(installs)"

exit $((failures > 0))
