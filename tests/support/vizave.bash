# vizave.bash - vizave.com run on its own over a line (support/line.bash)
# with a real lrzsz peer.
#
# Sourced by tests/blackbox/vizave_*.sh after support/blackbox.sh. The
# engine's end of the line is $WORK/a (ZAPTA_PORT1), the caller's end
# $WORK/b. Every wait here is bounded by `timeout`.

source "$ZAPTA_TESTS/support/line.bash"

ENGINE="$ZAPTA_BIN/vizave.com"
OPUS="$WORK/opus"
UP="$OPUS/upload"
FAR="$WORK/far"
RELAY="$WORK/caller_relay"

# line_options WORD CARRIER: for the transfer word WORD and the carrier
# option CARRIER ("-" for none), sets `opts`, the engine's options before
# its word (a link rate with CARRIER and "l"), and `far_opts`, the
# caller's lrzsz options for that protocol.
line_options() {
  opts=()
  [ "$2" = - ] || opts=(u9600 "$2" l)
  far_opts=(-b -q)
  [ "${1:1:1}" = s ] && far_opts=(--ymodem -b -q)
}

# build_relay: compiles the relay that stands between the caller and the
# line (support/caller_relay.c: faults, telnet) into $RELAY; ends the
# script when it cannot.
build_relay() {
  cc -O2 -o "$RELAY" "$ZAPTA_TESTS/support/caller_relay.c" || exit 1
}

# fresh_dirs: empty OPUS task and caller directories.
fresh_dirs() {
  rm -rf "$OPUS" "$FAR"
  mkdir -p "$OPUS/upload" "$FAR"
}

# engine ARGS...: runs vizave.com in $OPUS on port 1 = $WORK/a; sets RC
# (124: still running after 60 s and ended by SIGTERM; 137: it did not end
# on SIGTERM either and was killed 10 s later).
engine() {
  (cd "$OPUS" && ZAPTA_PORT1="$WORK/a" timeout -k 10 60 "$ENGINE" "$@" \
    2>"$WORK/engine.err")
  RC=$?
}

# engine_bg ARGS...: the same in the background; sets ENGINE_PID.
engine_bg() {
  (cd "$OPUS" && ZAPTA_PORT1="$WORK/a" exec timeout -k 10 60 "$ENGINE" "$@" \
    2>"$WORK/engine.err") &
  ENGINE_PID=$!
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
