# line.bash - a pseudo-terminal line made by socat, and a real lrzsz as the
# caller at its far end.
#
# Sourced after support/blackbox.sh, by support/transfer.bash and
# support/vizave.bash. The near end of the line is $WORK/a (port 1 of the
# program under test), the caller's end $WORK/b. The line's and the
# caller's files go to $LINE_OUT ($WORK unless set before); when LINE_RATE
# is set, the near end is set to that speed. Every wait is bounded by
# `timeout`.

LINE_OUT=${LINE_OUT:-$WORK}
SOCAT_PID=
FAR_PID=
FAR_RELAYED=

# require_tools: skips the whole script when lrzsz or socat is missing.
require_tools() {
  local tool
  for tool in sz rz socat; do
    if ! command -v "$tool" >/dev/null; then
      skip "$(basename "$0")" "$tool is not installed"
      finish
      exit
    fi
  done
}

# start_line: a new pty pair; sets SOCAT_PID. False when no line can be
# made here.
start_line() {
  command -v socat >/dev/null || return 1
  rm -f "$WORK/a" "$WORK/b"
  socat pty,raw,echo=0,link="$WORK/a" pty,raw,echo=0,link="$WORK/b" \
    2>"$LINE_OUT/socat.err" &
  SOCAT_PID=$!
  timeout 10 bash -c "until [ -e '$WORK/a' ] && [ -e '$WORK/b' ]; do sleep 0.02; done" ||
    return 1
  if [ -n "${LINE_RATE:-}" ]; then stty -F "$WORK/a" "$LINE_RATE" || return 1; fi
}

# stop_line: drops the line, as a caller hanging up would. SIGKILL: a
# socat blocked writing to a frozen peer would not act on SIGTERM.
stop_line() {
  kill -KILL "$SOCAT_PID" 2>/dev/null
  wait "$SOCAT_PID" 2>/dev/null
  SOCAT_PID=
}

# FAR_DRAIN: the end of every caller's script. Once the caller has ended,
# what the line still sends is read and thrown away until it has been
# quiet for 0.3 s (5 s at most). socat may be blocked writing to the
# caller, who no longer reads; when the script ended at once, that write
# would fail and socat would end without passing on what the caller wrote
# last, which is often its cancel. A modem line does not lose a caller's
# last words that way.
FAR_DRAIN="timeout 5 bash -c 'while read -r -s -t 0.3 -N 65536 _; do :; done' 2>/dev/null"

# far DIR COMMAND...: the caller's lrzsz in DIR, in the background; sets
# FAR_PID (its `timeout`). lrzsz talks to $WORK/b through pipes and a
# second socat, not on the pty itself: at its end lrzsz flushes its
# terminal, and a flush on a pty's slave discards what the master side
# has not read yet, which can be the last ACK of a YMODEM batch or a
# block just sent, so that the sender waits for its 60 s timeout. A modem
# line does not lose bytes that way. The command's own process id goes to
# $LINE_OUT/far.pid, its exit code to $LINE_OUT/far.rc.
far() {
  local dir=$1
  shift
  rm -f "$LINE_OUT/far.pid" "$LINE_OUT/far.rc"
  {
    printf 'cd %q || exit 1\n' "$dir"
    printf '%q ' "$@"
    printf '<&0 &\necho $! >%q\nwait $!\necho $? >%q\n' \
      "$LINE_OUT/far.pid" "$LINE_OUT/far.rc"
    printf '%s\n' "$FAR_DRAIN"
  } >"$LINE_OUT/far.sh"
  timeout 60 socat FILE:"$WORK/b",raw,echo=0 EXEC:"bash $LINE_OUT/far.sh" \
    2>"$LINE_OUT/far.err" &
  FAR_PID=$!
  FAR_RELAYED=1
}

# far_direct DIR COMMAND...: the caller's lrzsz straight on its end of the
# line, under `timeout` (the id of lrzsz is the child of FAR_PID), for tests
# that must stop that very process.
far_direct() {
  local dir=$1
  shift
  (cd "$dir" && exec timeout 60 "$@" <"$WORK/b" >"$WORK/b" 2>"$LINE_OUT/far.err") &
  FAR_PID=$!
  FAR_RELAYED=
}

# wait_far: waits for the caller's side; sets FAR_RC to lrzsz's exit code
# ("none" when it never ended).
wait_far() {
  wait "$FAR_PID"
  FAR_RC=$?
  if [ -n "$FAR_RELAYED" ]; then
    FAR_RC=$(cat "$LINE_OUT/far.rc" 2>/dev/null || echo none)
  fi
}

# wait_size PATH-GLOB: waits until a matching file holds at least one byte.
wait_size() {
  timeout 20 bash -c "until [ -n \"\$(find $1 -size +0c 2>/dev/null)\" ]; do sleep 0.01; done"
}

# wait_bytes PATH-GLOB N: waits until a matching file holds more than N
# bytes.
wait_bytes() {
  timeout 20 bash -c "until [ -n \"\$(find $1 -size +$2c 2>/dev/null)\" ]; do sleep 0.01; done"
}

# wait_staged DIR: waits until a file being received into DIR holds more
# than 100000 bytes: the large file of a test is on its way. The engine
# stages an upload under a number of its own in DIR/.vizave-XXXXXX, never
# under the caller's name.
wait_staged() {
  wait_bytes "$1/.vizave-*/*" 100000
}
