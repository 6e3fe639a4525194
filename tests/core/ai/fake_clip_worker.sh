# A stand-in for the image-text worker, run by the fake "python" of FakeClipData with
# the scenario as its argument and $FAKE naming its folder:
#
#   pid, env      written at start: the process id; PYTHONPATH and PYTHONUTF8 as seen
#   stream:       config    the first line received
#                 ready     the line to answer with ("EXIT" ends the process instead;
#                           "CRASH" writes stderr and ends it before it reads a line)
#                 answers   one answer line per request ("EXIT" ends the process)
#                 requests  every request line received, in order
#   query:        query     everything received
#                 stdout, stderr, exit   what to write and the exit code
# Instead of a line (ready, an answer, stdout or stderr), "HANG" waits forever and
# "FLOOD" writes zero bytes without end.
echo $$ > "$FAKE/pid"
echo "${PYTHONPATH-unset} ${PYTHONUTF8-unset}" > "$FAKE/env"
case "$1" in
  stream)
    ready=$(cat "$FAKE/ready")
    if [ "$ready" = CRASH ]; then cat "$FAKE/stderr" >&2; exit 1; fi
    IFS= read -r config
    printf '%s\n' "$config" > "$FAKE/config"
    [ "$ready" = EXIT ] && exit 1
    [ "$ready" = HANG ] && exec sleep 600
    [ "$ready" = FLOOD ] && exec cat /dev/zero
    printf '%s\n' "$ready"
    n=0
    while IFS= read -r line; do
      n=$((n + 1))
      printf '%s\n' "$line" >> "$FAKE/requests"
      answer=$(sed -n "${n}p" "$FAKE/answers")
      [ "$answer" = EXIT ] && exit 0
      [ "$answer" = HANG ] && exec sleep 600
      [ "$answer" = FLOOD ] && exec cat /dev/zero
      printf '%s\n' "$answer"
    done ;;
  query)
    cat > "$FAKE/query"
    case $(cat "$FAKE/stdout") in
      HANG) exec sleep 600 ;;
      FLOOD) exec cat /dev/zero ;;
    esac
    [ "$(cat "$FAKE/stderr")" = FLOOD ] && exec cat /dev/zero >&2
    cat "$FAKE/stdout"
    cat "$FAKE/stderr" >&2
    exit "$(cat "$FAKE/exit")" ;;
esac
