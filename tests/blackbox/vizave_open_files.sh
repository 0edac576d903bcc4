# vizave_open_files.sh - an upload under a low limit of open files.
#
# At `ulimit -n 6` the engine cannot open the staging directory it has
# just made. That is no swap by another user: the engine must not try
# name after name, but remove the one directory it made and name the real
# error. Limits from 5 to 7 move the failure from the upload directory to
# the staging directory and its mark: at each, the engine ends with exit
# code 1 and leaves no staging directory and no upload. From 8 on it has
# all it needs (the standard three, the log, the line, the two directories
# and the file it receives) and the upload is stored; the check runs at 20,
# where a build under the sanitizers, whose run-time wants descriptors of
# its own, has room too.
source "$ZAPTA_TESTS/support/blackbox.sh"
source "$ZAPTA_TESTS/support/vizave.bash"
require_tools

# run_limited LIMIT: the engine receiving at that limit, with no
# descriptor but the standard three (whatever ran this script may have
# left some open); sets RC.
run_limited() {
  (
    cd "$OPUS" || exit 99
    exec 2>"$WORK/engine.err"
    for fd in /proc/$BASHPID/fd/*; do
      fd=${fd##*/}
      [ "$fd" -gt 2 ] && eval "exec $fd>&-"
    done
    ulimit -Sn "$1" && ZAPTA_PORT1="$WORK/a" exec timeout 60 \
      "$ENGINE" p1 s38400 Lxfer01.log rmb f "$OPUS/upload/."
  )
  RC=$?
}

for limit in 5 6 7 20; do
  expected=1
  [ "$limit" = 20 ] && expected=0
  fresh_dirs
  printf 'sixteen bytes..\n' >"$FAR/small.txt"
  start_line
  far "$FAR" sz -b -q small.txt
  run_limited "$limit"
  stop_line
  kill "$FAR_PID" 2>/dev/null
  wait "$FAR_PID" 2>/dev/null
  name="ulimit -n $limit:"
  left=$(find "$OPUS/upload" -mindepth 1 -maxdepth 1 -name '.vizave-*' | wc -l)
  if [ "$limit" = 6 ]; then
    echo "$name staging directories left: $left"
    check "$name the staging directory is what failed" 1 \
      "$(grep -c 'cannot open the staging directory' "$WORK/engine.err")"
  fi
  check "$name exit" "$expected" "$RC"
  check "$name no staging directory left" 0 "$left"
  if [ "$expected" = 0 ]; then
    check "$name stored" "small.txt" "$(ls -A "$OPUS/upload")"
    continue
  fi
  check "$name nothing stored" "" "$(ls -A "$OPUS/upload")"
  check "$name the real error named" 1 \
    "$(grep -c -i 'too many open files' "$WORK/engine.err")"
  check "$name no word of a swap" 0 "$(grep -c 'taken away' "$WORK/engine.err")"
done

finish
