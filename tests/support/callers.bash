# callers.bash - the callers' programs of the interoperability tests, one
# way to start each on the far end of the line (support/line.bash's `far`:
# on pipes behind a second socat, its exit code in $LINE_OUT/far.rc).
#
# Sourced after support/vizave.bash. A caller's command line is written
# with these words, expanded by `caller_argv`:
#   @JS     node and the zmodem.js caller (tests/support/zmodemjs/caller.js)
#   @PY     the Python with python3-xmodem and tests/support/ymodem_peer.py
#   @DIR    the caller's directory, $FAR
#   @FILES  the files to upload, in order (from $FILES)
# Every wait here is bounded by `timeout`.

ZMODEMJS_DIR="$ZAPTA_TESTS/support/zmodemjs"
FILES=()

# The Python that has the xmodem library: Debian's, not a private one
# earlier on the PATH. Empty when there is none.
XMODEM_PYTHON=
for candidate in /usr/bin/python3 python3; do
  if "$candidate" -c 'import xmodem' 2>/dev/null; then
    XMODEM_PYTHON=$candidate
    break
  fi
done

# caller_missing KIND: why a caller of KIND (lrzsz, zmodem.js, xmodem)
# cannot run here; nothing when it can.
caller_missing() {
  case $1 in
    zmodem.js)
      if ! command -v node >/dev/null; then
        echo "node is not installed"
      elif [ ! -d "$ZMODEMJS_DIR/node_modules/zmodem.js" ]; then
        echo "zmodem.js is not installed (npm ci in $ZMODEMJS_DIR)"
      fi
      ;;
    xmodem) [ -n "$XMODEM_PYTHON" ] || echo "python3-xmodem is not installed" ;;
  esac
}

# caller_argv WORDS...: sets CALLER_ARGV to the command line.
caller_argv() {
  CALLER_ARGV=()
  local word
  for word in "$@"; do
    case $word in
      @JS) CALLER_ARGV+=(node "$ZMODEMJS_DIR/caller.js") ;;
      @PY) CALLER_ARGV+=("$XMODEM_PYTHON" "$ZAPTA_TESTS/support/ymodem_peer.py") ;;
      @DIR) CALLER_ARGV+=("$FAR") ;;
      @FILES) CALLER_ARGV+=("${FILES[@]}") ;;
      *) CALLER_ARGV+=("$word") ;;
    esac
  done
}

# start_caller WORDS...: the caller in $FAR on the far end of the line.
start_caller() {
  caller_argv "$@"
  far "$FAR" "${CALLER_ARGV[@]}"
}

# caller_pid: the caller program's own process id (once it has started).
caller_pid() {
  timeout 10 bash -c "until [ -s '$LINE_OUT/far.pid' ]; do sleep 0.02; done"
  cat "$LINE_OUT/far.pid"
}

# caller_ends SECONDS: "yes" when the caller's program ends by itself
# within SECONDS, else "no".
caller_ends() {
  if timeout "$1" bash -c "until [ -s '$LINE_OUT/far.rc' ]; do sleep 0.05; done"; then
    echo yes
  else
    echo no
  fi
}

# end_caller: ends what is left of the caller (its relay) and reaps it.
end_caller() {
  local pid
  pid=$(cat "$LINE_OUT/far.pid" 2>/dev/null)
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  kill "$FAR_PID" 2>/dev/null
  wait "$FAR_PID" 2>/dev/null
}
