# transfer_signals.sh - the driver or the engine stopped or killed in the
# middle of an upload, with the real engine and the caller's real sz.
#
# The caller's sz is frozen mid-file (SIGSTOP), so the file cannot finish
# first. Then:
# - SIGTERM or SIGHUP to the driver: it passes the signal on to the
#   engine, which ends lrzsz, gives the line its settings back and logs
#   the cut file; the driver reports it and ends. Nothing of theirs is
#   left running, nothing partial stored, and the same task runs again at
#   once.
# - SIGKILL to the driver: the engine notices its parent is gone and ends
#   the same way, lrzsz with it.
# - SIGKILL or SIGSEGV to the engine: it leaves no transfer log (never a
#   half one), so the driver reports the engine's end, not success; lrzsz
#   ends with it, and the next run sweeps the staging directory it left.
# - the result file swapped for a symlink during the transfer: the driver
#   erases the symlink and writes its own file; the symlink's target is
#   untouched.
source "$ZAPTA_TESTS/support/blackbox.sh"
source "$ZAPTA_TESTS/support/transfer.bash"
require_tools
use_deliverable zapta8k-g

# descendants PID: every process below PID, one id a line.
descendants() {
  local child
  for child in $(ps -o pid= --ppid "$1"); do
    echo "$child"
    descendants "$child"
  done
}

# alive PID...: those of the PIDs still running (zombies aside).
alive() {
  local pid state
  for pid in "$@"; do
    state=$(ps -o stat= -p "$pid" 2>/dev/null)
    [ -n "$state" ] && [ "${state:0:1}" != Z ] && echo "$pid"
  done
}

# start_upload: a node asking for an upload, the caller's sz sending a
# 20 MB file, frozen once part of it is staged; sets FROZEN and TREE (the
# driver's process and all below it).
start_upload() {
  fresh_node
  head -c 20000000 /dev/urandom >"$FAR/huge.bin"
  node_control "$SAME_RATE" "Get $UP/"
  start_line
  stty -F "$WORK/a" hupcl
  SETTINGS=$(stty -g -F "$WORK/a")
  far "$FAR" sz "${FAR_OPTS[@]}" huge.bin
  driver_bg
  wait_staged "$UP"
  FROZEN=$(far_lrzsz)
  kill -STOP "$FROZEN"
  TREE=$(descendants "$DRIVER_PID")
}

# end_upload: waits for the driver (sets RC) and ends the frozen caller.
end_upload() {
  wait "$DRIVER_PID"
  RC=$?
  kill -KILL "$FROZEN" 2>/dev/null
  wait "$FAR_PID" 2>/dev/null
}

# pid_of PROGRAM: the id of PROGRAM among TREE.
pid_of() {
  local pid
  for pid in $TREE; do
    [ "$(ps -o comm= -p "$pid" 2>/dev/null)" = "$1" ] && echo "$pid"
  done
}

# a small upload through the same node and line, right after
run_again() {
  printf 'again\n' >"$FAR/again.txt"
  far "$FAR" sz "${FAR_OPTS[@]}" again.txt
  driver
  wait_far
}

for signal in TERM HUP; do
  start_upload
  kill -"$signal" "$(pid_of "$PROGRAM")"
  end_upload
  name="SIG$signal to the driver:"
  check "$name nothing left running" "" "$(alive $TREE)"
  check "$name line settings back" "$SETTINGS" "$(stty -g -F "$WORK/a")"
  lines expected "$EARLIER_ACTIVITY" "$(act UL "$UP/huge.bin" "(aborted)")"
  check_bytes "$name the cut file reported" "$expected" <(activity)
  check "$name nothing stored" "" "$(names "$UP")"
  run_again
  check "$name the task runs again" 0 "$RC"
  check "$name the task runs again: stored" same "$(same "$FAR/again.txt" "$UP/again.txt")"
  stop_line
done

start_upload
kill -KILL "$(pid_of "$PROGRAM")"
end_upload
engine_pid=$(pid_of vizave.com)
timeout 10 bash -c "while kill -0 $engine_pid 2>/dev/null; do sleep 0.05; done"
check "SIGKILL to the driver: the engine and lrzsz end" "" "$(alive $TREE)"
check "SIGKILL to the driver: line settings back" "$SETTINGS" "$(stty -g -F "$WORK/a")"
check "SIGKILL to the driver: nothing stored" "" "$(names "$UP" '.vizave-*')"
stop_line

for signal in KILL SEGV; do
  start_upload
  kill -"$signal" "$(pid_of vizave.com)"
  end_upload
  name="SIG$signal to the engine:"
  code=$([ $signal = KILL ] && echo 9 || echo 11)
  # AddressSanitizer catches SIGSEGV itself and exits with 1
  if [ $signal = SEGV ] && grep -qa __asan_init "$ZAPTA_BIN/vizave.com"; then code=1; fi
  check "$name the driver reports the engine's end" "$code" "$RC"
  check "$name no transfer log" absent "$([ -e "$NODE/xfer01.log" ] && echo present || echo absent)"
  check "$name no result file" absent "$([ -e "$NODE/${PREFIX}01.log" ] && echo present || echo absent)"
  check "$name lrzsz ends with it" "" "$(alive $TREE)"
  check "$name its staging directory stays" 1 "$(find "$UP" -maxdepth 1 -name '.vizave-*' | wc -l)"
  run_again
  check "$name the next run" 0 "$RC"
  check "$name the next run sweeps what was left" again.txt "$(names "$UP")"
  check "$name the next run's work files" "${PREFIX}01.ctl ${PREFIX}01.log OPUS.LOG vizave.com" "$(node_listing)"
  stop_line
done

# the result file swapped for a symlink while the engine runs
start_upload
printf 'not yours\n' >"$WORK/victim"
ln -s "$WORK/victim" "$NODE/${PREFIX}01.log"
kill -CONT "$FROZEN"
end_upload
check "symlinked result file: the run" 0 "$RC"
check "symlinked result file: its target untouched" "not yours" "$(cat "$WORK/victim")"
check "symlinked result file: a file of its own" regular \
  "$([ -f "$NODE/${PREFIX}01.log" ] && [ ! -L "$NODE/${PREFIX}01.log" ] && echo regular)"
lines expected "Got $UP/huge.bin 20000000"
check_bytes "symlinked result file: its line" "$expected" "$NODE/${PREFIX}01.log"
stop_line

finish
