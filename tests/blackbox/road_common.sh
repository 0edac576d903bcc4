# road_common.sh - an OPUS directory with a stand-in engine and a serial line.
#
# The road_*.sh and engine_*.sh scripts source this file (it sources
# blackbox.sh itself). It gives them an OPUS directory holding a stand-in
# vizave.com, a control file writer, a pseudo-terminal line at 2400 bps
# (start_line; port 1 is its end $WORK/a), and a runner for the driver.
# Run on its own, it checks the stand-in engine without the driver, since
# every road test leans on it.
source "$ZAPTA_TESTS/support/blackbox.sh"
source "$ZAPTA_TESTS/support/node.bash"

RECORD="$WORK/record"
# The line (support/line.bash) runs at 2400 bps.
LINE_RATE=2400
source "$ZAPTA_TESTS/support/line.bash"
TMUX_SOCKET="zapta-road-$$"

road_cleanup() {
  [ -n "$SOCAT_PID" ] && kill "$SOCAT_PID" 2>/dev/null
  tmux -L "$TMUX_SOCKET" kill-server 2>/dev/null
  rm -rf "$WORK"
}
trap road_cleanup EXIT

# wait_for COMMAND...: true as soon as COMMAND succeeds, false after 10 s.
wait_for() {
  local _
  for _ in $(seq 100); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# new_request NAME: a fresh OPUS directory $opus with a Send request; the
# paths in the control file hold no blank.
new_request() {
  opus="$WORK/${1// /-}/opus"
  make_opus "$opus"
  write_control "$opus/${PREFIX}01.ctl" "1 960 0 0 960" "$opus/OPUS.LOG" "$opus/upload/" \
    "Send $opus/files/demo.zip"
  record S 4 "$opus/files/demo.zip" >"$WORK/log"
}

# The stand-in engine: writes its arguments one per line to
# $ENGINE_RECORD/args, copies the send list named by its "@" argument to
# $ENGINE_RECORD/sendlist, copies $ENGINE_LOG (when set) to the transfer
# log named by its "L" argument, marks $ENGINE_RECORD/started; then waits
# (ENGINE_WAIT, at most 30 s), dies by ENGINE_SIGNAL or exits ENGINE_EXIT.
write_engine() {
  cat >"$1/vizave.com" <<'ENGINE'
#!/bin/sh
for a in "$@"; do printf '%s\n' "$a"; done >"$ENGINE_RECORD/args"
for a in "$@"; do
  case $a in @*) cp "${a#@}" "$ENGINE_RECORD/sendlist" ;; esac
done
if [ -n "${ENGINE_LOG:-}" ]; then cp "$ENGINE_LOG" "${3#L}"; fi
: >"$ENGINE_RECORD/started"
if [ -n "${ENGINE_WAIT:-}" ]; then
  i=0
  while [ $i -lt 300 ]; do sleep 0.1; i=$((i + 1)); done
fi
if [ -n "${ENGINE_SIGNAL:-}" ]; then kill -s "$ENGINE_SIGNAL" $$; fi
exit "${ENGINE_EXIT:-0}"
ENGINE
  chmod 755 "$1/vizave.com"
}

# make_opus DIR: a node (support/node.bash) with two files to send and the
# stand-in engine.
make_opus() {
  make_node "$1"
  printf 'demo' >"$1/files/demo.zip"
  printf 'read me' >"$1/files/readme.txt"
  write_engine "$1"
}

# record STATUS SIZE NAME: one transfer-log line as the engine writes it.
record() {
  printf '%s %s 2400 bps 240 cps 0 errors 0 1024 %s -1\r\n' "$1" "$2" "$3"
}

# fresh_record: empties $RECORD for the next engine run.
fresh_record() {
  rm -rf "$RECORD"
  mkdir -p "$RECORD"
  export ENGINE_RECORD="$RECORD"
}

# run_driver DIR PROGRAM ARGS...: runs a driver in DIR with a fresh record;
# sets RC, OUT and ERR.
run_driver() {
  local dir=$1 program=$2
  shift 2
  fresh_record
  (cd "$dir" && timeout 60 "$ZAPTA_BIN/$program" "$@" \
    >"$WORK/out" 2>"$WORK/err" </dev/null)
  RC=$?
  OUT=$(cat "$WORK/out")
  ERR=$(cat "$WORK/err")
}

# activity FILE: the activity log with each line's date and time replaced
# by "DD Mon HH:MM:SS", CR LF kept.
activity() {
  sed -E 's/^= [0-9]{2} [A-Z][a-z]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} /= DD Mon HH:MM:SS /' "$1"
}

# --- run on its own: the stand-in engine does what the road tests expect
if [ "${BASH_SOURCE[0]}" == "$0" ]; then
  opus="$WORK/self check"
  make_opus "$opus"
  printf 'one\r\n' >"$WORK/list"
  record S 4 files/demo.zip >"$WORK/log"
  fresh_record
  (cd "$opus" && ENGINE_LOG="$WORK/log" ENGINE_EXIT=7 ./vizave.com p1 s2400 \
    Lxfer01.log smb f "@$WORK/list")
  check "stand-in: exit code" 7 "$?"
  check "stand-in: arguments" "$(printf 'p1\ns2400\nLxfer01.log\nsmb\nf\n@%s' "$WORK/list")" \
    "$(cat "$RECORD/args")"
  check_file "stand-in: send list copied" "$RECORD/sendlist" 'one\r\n'
  check "stand-in: transfer log written" "$(cat "$WORK/log")" "$(cat "$opus/xfer01.log")"
  for signal in INT KILL; do
    { (cd "$opus" && ENGINE_SIGNAL=$signal ./vizave.com p1 s2400 Lx.log); } 2>/dev/null
    rc=$?
    check "stand-in: dies by SIG$signal" "$((128 + $(kill -l "$signal")))" "$rc"
  done
  finish
fi
