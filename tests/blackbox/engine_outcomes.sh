# engine_outcomes.sh - how the engine's start and end become the exit code.
#
# One Send request for task 1; the stand-in engine is missing, cannot be
# started, or ends in the chosen way. Breaks typed at a terminal run the
# driver in a tmux pane, whose exit status tmux keeps.
source "$ZAPTA_TESTS/blackbox/road_common.sh"

if ! start_line; then
  skip "every engine outcome" "no pseudo-terminal line (socat)"
  finish
  exit
fi
export ZAPTA_PORT1="$WORK/a"

# --- the engine's start and end, one row each: name, how the engine is
# set up, whether it leaves a transfer log, how it ends, the exit code
while IFS='|' read -r name setup leaves ending expected message; do
  new_request "$name"
  case $setup in
    missing) rm "$opus/vizave.com" ;;
    not-executable) chmod 644 "$opus/vizave.com" ;;
    not-a-program) printf '\001\002 no program\n' >"$opus/vizave.com" ;;
  esac
  log=
  [ "$leaves" = log ] && log="$WORK/log"
  case $ending in
    exit*) ENGINE_LOG=$log ENGINE_EXIT=${ending#exit } run_driver "$opus" zapta8k-g -T1 ;;
    *) ENGINE_LOG=$log ENGINE_SIGNAL=$ending run_driver "$opus" zapta8k-g -T1 ;;
  esac
  check "$name: exit code" "$expected" "$RC"
  check "$name: stdout" "" "$OUT"
  check "$name: stderr" "${message:+cannot start ./vizave.com: $message}" "$ERR"
  check_leftovers "$name" "$opus" "$leaves"
done <<'ROWS'
no engine|missing|none|exit 0|2|file not found
engine not executable|not-executable|none|exit 0|5|access denied
engine not a program|not-a-program|none|exit 0|11|not a program
exits 0 without a log|stand-in|none|exit 0|0
exits 3 without a log|stand-in|none|exit 3|3
killed by SIGINT|stand-in|none|INT|1
killed by SIGKILL|stand-in|none|KILL|9
killed by SIGTERM|stand-in|none|TERM|15
leaves a log and exits 7|stand-in|log|exit 7|0
leaves a log and dies by SIGINT|stand-in|log|INT|0
ROWS

# --- breaks typed at the terminal
if ! command -v tmux >/dev/null; then
  skip "Ctrl-C at the terminal" "no tmux"
  finish
  exit
fi
export ZAPTA_PORT1="$WORK/a"

# in_pane DIR ENV...: runs zapta8k-g -T1 in DIR in a tmux pane, with the
# ENV assignments, under a bash that writes its exit status to
# $WORK/pane.rc. The driver's standard input stays the pane's terminal.
# bash waits for a driver that outlives a Ctrl-C and goes on after it.
in_pane() {
  local dir=$1
  shift
  fresh_record
  {
    printf '#!/bin/bash\ncd "%s" || exit 99\n' "$dir"
    printf 'export ZAPTA_PORT1="%s" ENGINE_RECORD="%s"\n' "$ZAPTA_PORT1" "$RECORD"
    for assignment in "$@"; do printf 'export %s\n' "$assignment"; done
    printf '"%s" -T1 >"%s" 2>"%s"\n' "$ZAPTA_BIN/zapta8k-g" \
      "$WORK/pane.out" "$WORK/pane.err"
    printf 'echo $? >"%s"\n' "$WORK/pane.rc"
  } >"$WORK/pane.sh"
  chmod 755 "$WORK/pane.sh"
  rm -f "$WORK/pane.rc"
  PANE=$((PANE + 1))
  tmux -L "$TMUX_SOCKET" new-session -d -s "road$PANE" -x 120 -y 40 "$WORK/pane.sh"
}
PANE=0

# pane_status: the driver's exit status, once it has ended.
pane_status() {
  if wait_for test -s "$WORK/pane.rc"; then cat "$WORK/pane.rc"; else echo "still running"; fi
}

# Ctrl-C while the engine runs ends the engine; the driver goes on, turns
# a log the engine left into the result file, and exits by the rules.
while IFS='|' read -r name leaves expected; do
  new_request "tty $name"
  log=
  [ "$leaves" = log ] && log="ENGINE_LOG=$WORK/log"
  in_pane "$opus" ENGINE_WAIT=1 ${log:+"$log"}
  if wait_for test -e "$RECORD/started"; then
    tmux -L "$TMUX_SOCKET" send-keys -t "road$PANE" C-c
    check "Ctrl-C in the engine, $name: exit code" "$expected" "$(pane_status)"
  else
    check "Ctrl-C in the engine, $name: engine started" started "not started"
  fi
  check "Ctrl-C in the engine, $name: no break report" "" "$(cat "$WORK/pane.err")"
  if [ "$leaves" = log ]; then
    check_file "Ctrl-C in the engine, $name: result file" "$opus/EZapta01.log" \
      "Sent $opus/files/demo.zip 4\r\n"
  else
    check_absent "Ctrl-C in the engine, $name: no result file" "$opus/EZapta01.log"
  fi
  check_absent "Ctrl-C in the engine, $name: transfer log removed" "$opus/xfer01.log"
  check_absent "Ctrl-C in the engine, $name: send list removed" "$opus/EZapta01.lst"
done <<'ROWS'
no log|none|1
log left|log|0
ROWS

# Ctrl-C while the driver itself waits (on a control file that is a pipe
# nobody writes): the break report, exit code 1, and no engine.
new_request "tty driver"
rm "$opus/EZapta01.ctl"
mkfifo "$opus/EZapta01.ctl"
# opened: true once a process has the control file open.
opened() {
  local fd
  for fd in /proc/[0-9]*/fd/*; do
    [ "$(readlink "$fd" 2>/dev/null)" = "$opus/EZapta01.ctl" ] && return 0
  done
  return 1
}
in_pane "$opus"
if wait_for opened; then
  tmux -L "$TMUX_SOCKET" send-keys -t "road$PANE" C-c
  check "Ctrl-C in the driver: exit code" 1 "$(pane_status)"
  report=$(cat "$WORK/pane.err")
  check "Ctrl-C in the driver: report begins" "Run Time Error [" "${report:0:16}"
  check "Ctrl-C in the driver: report ends" "] User Break " "${report: -13}"
  check_absent "Ctrl-C in the driver: engine not started" "$RECORD/started"
else
  check "Ctrl-C in the driver: control file opened" opened "not opened"
fi

finish
