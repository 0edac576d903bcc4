# pty_line.bash - a socat pseudo-terminal pair with a real lrzsz peer.
#
# Sourced by tests/blackbox/vizave_*.sh after support/blackbox.sh. The
# engine's end of the line is $WORK/a (ZAPTA_PORT1), the caller's end
# $WORK/b. Every wait here is bounded by `timeout`.

ENGINE="$ZAPTA_BIN/vizave.com"
OPUS="$WORK/opus"
FAR="$WORK/far"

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

# fresh_dirs: empty OPUS task and caller directories.
fresh_dirs() {
  rm -rf "$OPUS" "$FAR"
  mkdir -p "$OPUS/upload" "$FAR"
}

# start_line: a new pty pair; sets SOCAT_PID.
start_line() {
  rm -f "$WORK/a" "$WORK/b"
  socat pty,raw,echo=0,link="$WORK/a" pty,raw,echo=0,link="$WORK/b" \
    2>"$WORK/socat.err" &
  SOCAT_PID=$!
  timeout 10 bash -c "until [ -e '$WORK/a' ] && [ -e '$WORK/b' ]; do sleep 0.02; done"
}

# stop_line: drops the line (as a caller hanging up would). SIGKILL: a
# socat blocked writing to a frozen peer would not act on SIGTERM.
stop_line() {
  kill -KILL "$SOCAT_PID" 2>/dev/null
  wait "$SOCAT_PID" 2>/dev/null
}

# far DIR COMMAND...: runs the caller's lrzsz in DIR on the far end, in the
# background; sets FAR_PID.
#
# lrzsz runs on pipes behind a second socat: lrzsz straight on a pty flushes
# the terminal as it ends, which can throw away the last bytes the engine
# has not read yet (its final ACK), and the engine then waits a minute.
far() {
  local dir=$1
  shift
  rm -f "$WORK/far.rc"
  {
    printf 'cd %q || exit 1\n' "$dir"
    printf '%q ' "$@"
    printf '2>%q\necho $? >%q\n' "$WORK/far.err" "$WORK/far.rc"
  } >"$WORK/far.sh"
  timeout 60 socat FILE:"$WORK/b",raw,echo=0 EXEC:"bash $WORK/far.sh" \
    2>/dev/null &
  FAR_PID=$!
  FAR_RELAYED=1
}

# far_direct DIR COMMAND...: the caller's lrzsz straight on its end of the
# line, under `timeout` (the id of lrzsz is the child of FAR_PID), for tests
# that must stop that very process.
far_direct() {
  local dir=$1
  shift
  (cd "$dir" && exec timeout 60 "$@" <"$WORK/b" >"$WORK/b" 2>"$WORK/far.err") &
  FAR_PID=$!
  FAR_RELAYED=
}

# engine ARGS...: runs vizave.com in $OPUS on port 1 = $WORK/a; sets RC.
engine() {
  (cd "$OPUS" && ZAPTA_PORT1="$WORK/a" timeout 60 "$ENGINE" "$@" \
    2>"$WORK/engine.err")
  RC=$?
}

# engine_bg ARGS...: the same in the background; sets ENGINE_PID.
engine_bg() {
  (cd "$OPUS" && ZAPTA_PORT1="$WORK/a" exec timeout 60 "$ENGINE" "$@" \
    2>"$WORK/engine.err") &
  ENGINE_PID=$!
}

# wait_far: waits for the caller's lrzsz; sets FAR_RC.
wait_far() {
  wait "$FAR_PID"
  FAR_RC=$?
  if [ -n "${FAR_RELAYED:-}" ]; then FAR_RC=$(cat "$WORK/far.rc" 2>/dev/null || echo none); fi
}

# wait_size PATH-GLOB: waits until a matching file holds at least one byte.
wait_size() {
  timeout 20 bash -c "until [ -n \"\$(find $1 -size +0c 2>/dev/null)\" ]; do sleep 0.01; done"
}

# log_summary: "status size name" per transfer-log line, one per line.
log_summary() {
  tr -d '\r' <"$OPUS/xfer01.log" | awk '{ print $1, $2, $11 }'
}

# log_layout_ok: every line has the full layout and ends in CR LF.
log_layout_ok() {
  local bad
  bad=$(LC_ALL=C grep -a -c -v -E \
    '^[SREL] [0-9]+ [0-9]+ bps [0-9]+ cps 0 errors 0 (8192|1024) [^ ]+ -1'$'\r''$' \
    "$OPUS/xfer01.log")
  [ "$bad" = 0 ] && echo ok || echo "bad lines: $bad"
}
