# transfer_driver_killed.sh - the driver killed the moment its engine
# appears, before the engine could ask to be told of the driver's end.
#
# An upload is asked for; the driver is started, and as soon as it has a
# child (read from /proc at once, no sleep) it gets SIGKILL; only then
# does the caller's sz come to send. Many rounds, so that the kill falls
# at every point of the engine's start: before its exec, before
# PR_SET_PDEATHSIG, after it. In each the engine must end by itself,
# leave the line and not store the upload: nobody would report it to
# OPUS. (The caller comes after the kill so that a loaded machine, which
# may hold this script back between its look at /proc and the kill, cannot
# let the whole upload and the driver's report through first: an upload
# stored here is one an engine stored with its driver gone.) Then the kill
# comes as the upload completes: what was stored is taken back; and after
# the engine has put its log in place, at its last step: the log and the
# upload are taken back. An engine started through a wrapper of the
# sysop's, with the driver running, still works.
source "$ZAPTA_TESTS/support/blackbox.sh"
source "$ZAPTA_TESTS/support/transfer.bash"
require_tools
use_deliverable zapta8k-g
if [ ! -e "/proc/$$/task/$$/children" ]; then
  skip "$(basename "$0")" "needs /proc/<pid>/task/<pid>/children to see the engine appear"
  finish
  exit
fi

# alive PID: PID when it still runs (a zombie does not).
alive() {
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null)
  [ -n "$state" ] && [ "${state:0:1}" != Z ] && echo "$1"
}

rounds=${ZAPTA_DRIVER_KILL_ROUNDS:-30}
survived=0
stored=0
seen_at_start=0
for round in $(seq 1 $rounds); do
  fresh_node
  printf 'sixteen bytes..\n' >"$FAR/small.txt"
  node_control "$SAME_RATE" "Get $UP/"
  start_line
  # the driver itself, so that its id is the one to kill
  (cd "$NODE" && ZAPTA_PORT1="$WORK/a" exec "$ZAPTA_BIN/$PROGRAM" -T1 \
    </dev/null >"$OUT/driver.out" 2>"$OUT/driver.err") &
  DRIVER_PID=$!
  children=/proc/$DRIVER_PID/task/$DRIVER_PID/children
  engine_pid=
  while [ -z "$engine_pid" ] && [ -e "$children" ]; do
    read -r engine_pid _ <"$children" 2>/dev/null
  done
  kill -KILL "$DRIVER_PID"
  wait "$DRIVER_PID" 2>/dev/null
  DRIVER_PID=
  far "$FAR" sz "${FAR_OPTS[@]}" small.txt
  name="round $round:"
  check "$name the driver had started its engine" yes "$([ -n "$engine_pid" ] && echo yes)"
  if [ -n "$engine_pid" ]; then
    timeout 20 bash -c "while [ -n \"\$(ps -o stat= -p $engine_pid | grep -v '^Z')\" ]; do sleep 0.02; done"
    if [ -n "$(alive "$engine_pid")" ]; then
      survived=$((survived + 1))
      kill -KILL "$engine_pid"
    fi
    grep -q 'is gone' "$OUT/driver.err" && seen_at_start=$((seen_at_start + 1))
  fi
  # The caller and the line go in every round, or they would outlive
  # the script.
  kill "$FAR_PID" 2>/dev/null
  wait "$FAR_PID" 2>/dev/null
  FAR_PID=
  stop_line
  [ -e "$UP/small.txt" ] && stored=$((stored + 1))
  [ -n "$engine_pid" ] || continue
  check "$name the engine ended" "" "$(alive "$engine_pid")"
  check "$name nothing stored" "" "$(names "$UP")"
done
echo "engines that saw at their start that the driver was gone: $seen_at_start of $rounds"
echo "engines still running 20 s after the kill: $survived of $rounds"
echo "uploads stored with the driver gone: $stored of $rounds"

# Later: a batch of a small file and a large one, the driver killed once
# the large one is under way. The engine stops by its parent-death signal
# and cancels the transfer; the small file, complete and stored by then, is taken back
# (nobody is left to report it), the large one is cut and not stored.
late_rounds=5
withdrawn=0
for round in $(seq 1 $late_rounds); do
  fresh_node
  printf 'sixteen bytes..\n' >"$FAR/small.txt"
  head -c 20000000 /dev/zero >"$FAR/large.bin"
  node_control "$SAME_RATE" "Get $UP/"
  start_line
  far "$FAR" sz "${FAR_OPTS[@]}" small.txt large.bin
  (cd "$NODE" && ZAPTA_PORT1="$WORK/a" exec "$ZAPTA_BIN/$PROGRAM" -T1 \
    </dev/null >"$OUT/driver.out" 2>"$OUT/driver.err") &
  DRIVER_PID=$!
  wait_size "$UP/.vizave-*/2"
  read -r engine_pid _ <"/proc/$DRIVER_PID/task/$DRIVER_PID/children"
  kill -KILL "$DRIVER_PID"
  wait "$DRIVER_PID" 2>/dev/null
  DRIVER_PID=
  timeout 20 bash -c "while [ -n \"\$(ps -o stat= -p $engine_pid | grep -v '^Z')\" ]; do sleep 0.02; done"
  grep -q 'upload withdrawn, as nobody is left to report it: .*/small.txt' "$OUT/driver.err" &&
    withdrawn=$((withdrawn + 1))
  kill "$FAR_PID" 2>/dev/null
  wait "$FAR_PID" 2>/dev/null
  stop_line
  name="late round $round:"
  check "$name the engine ended" "" "$(alive "$engine_pid")"
  check "$name nothing stored" "" "$(names "$UP")"
  check "$name no log left" absent "$([ -e "$NODE/xfer01.log" ] && echo present || echo absent)"
done
echo "late kills where a stored upload was taken back: $withdrawn of $late_rounds"

# Last: the driver killed after the engine has looked at it and put its
# log in place, before the engine ends. strace stops the engine right
# after the log's rename; the driver is killed, the engine let go. Its
# last step sees the driver gone: the log and the upload are taken back.
if command -v strace >/dev/null; then
  fresh_node
  renames=rename,renameat,renameat2
  printf '#!/bin/sh\nexec strace -qq -o %q -e trace=%s -e inject=%s:signal=SIGSTOP %q "$@"\n' \
    "$OUT/trace" "$renames" "$renames" "$ZAPTA_BIN/vizave.com" >"$NODE/vizave.com"
  chmod 755 "$NODE/vizave.com"
  printf 'sixteen bytes..\n' >"$FAR/small.txt"
  node_control "$SAME_RATE" "Get $UP/"
  start_line
  far "$FAR" sz "${FAR_OPTS[@]}" small.txt
  (cd "$NODE" && ZAPTA_PORT1="$WORK/a" exec "$ZAPTA_BIN/$PROGRAM" -T1 \
    </dev/null >"$OUT/driver.out" 2>"$OUT/driver.err") &
  DRIVER_PID=$!
  timeout 20 bash -c "until grep -q 'stopped by SIGSTOP' '$OUT/trace' 2>/dev/null; do sleep 0.02; done"
  read -r tracer_pid _ <"/proc/$DRIVER_PID/task/$DRIVER_PID/children"
  read -r engine_pid _ <"/proc/$tracer_pid/task/$tracer_pid/children"
  check "log in place: the log was there" present \
    "$([ -e "$NODE/xfer01.log" ] && echo present || echo absent)"
  kill -KILL "$DRIVER_PID"
  wait "$DRIVER_PID" 2>/dev/null
  DRIVER_PID=
  kill -CONT "$engine_pid"
  timeout 20 bash -c "while [ -n \"\$(ps -o stat= -p $tracer_pid | grep -v '^Z')\" ]; do sleep 0.02; done"
  wait_far
  stop_line
  check "log in place: the engine ended" "" "$(alive "$engine_pid")"
  check "log in place: nothing stored" "" "$(names "$UP")"
  check "log in place: no log left" absent \
    "$([ -e "$NODE/xfer01.log" ] && echo present || echo absent)"
  check "log in place: the upload withdrawn" yes "$(grep -q \
    'upload withdrawn, as nobody is left to report it: .*/small.txt' \
    "$OUT/driver.err" && echo yes)"
else
  skip "log in place" "strace is not installed"
fi

# A wrapper between the driver and the engine (a script that does not
# exec it): the driver runs, so the engine does its work.
fresh_node
printf '#!/bin/sh\n%q "$@"\n' "$ZAPTA_BIN/vizave.com" >"$NODE/vizave.com"
chmod 755 "$NODE/vizave.com"
printf 'sixteen bytes..\n' >"$FAR/small.txt"
node_control "$SAME_RATE" "Get $UP/"
start_line
far "$FAR" sz "${FAR_OPTS[@]}" small.txt
driver
wait_far
stop_line
check "through a wrapper: the driver" 0 "$RC"
check "through a wrapper: stored" same "$(same "$FAR/small.txt" "$UP/small.txt")"

finish
