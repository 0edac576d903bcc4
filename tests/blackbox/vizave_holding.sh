# vizave_holding.sh - callers that try to hold the node without moving a
# file (tests/support/holding_caller.py on the far end of the pty).
#
# Headers that move no file data (ZSINIT, ZCOMMAND, new ZFILEs with no
# data, ZCRC requests, ZRPOS between two offsets, YMODEM blocks of a
# 0-byte file), one data byte every half second, and a caller that sends
# and never reads: with VIZAVE_IDLE_SECONDS=3 the engine ends by itself
# within the limit and its grace, exit 1, nothing stored. The deaf caller
# does not make the engine's memory grow (what waits to be written is
# bounded), and a stream of refused commands leaves a few short lines on
# stderr, not one per command.
source "$ZAPTA_TESTS/support/blackbox.sh"
source "$ZAPTA_TESTS/support/vizave.bash"
require_tools
if ! command -v python3 >/dev/null; then
  skip "$(basename "$0")" "python3 is not installed"
  finish
  exit
fi
UP="$OPUS/upload"
CALLER="$ZAPTA_TESTS/support/holding_caller.py"

# word | what the caller does
while IFS='|' read -r word kind; do
  fresh_dirs
  head -c 1000000 /dev/urandom >"$OPUS/big.bin"
  printf 'big.bin\r\n' >"$OPUS/EZapta01.lst"
  start_line
  python3 "$CALLER" "$WORK/b" "$kind" 40 &
  caller=$!
  target=@EZapta01.lst
  [ "${word:0:1}" = r ] && target="$UP/."
  started=$SECONDS
  (cd "$OPUS" && ZAPTA_PORT1="$WORK/a" VIZAVE_IDLE_SECONDS=3 timeout 60 \
    /usr/bin/time -f %M -o "$WORK/rss" \
    "$ENGINE" p1 s38400 Lxfer01.log "$word" f "$target" 2>"$WORK/engine.err")
  RC=$?
  took=$((SECONDS - started))
  rss=$(tail -n 1 "$WORK/rss")
  errs=$(wc -c <"$WORK/engine.err")
  echo "  $word, $kind: ended after $took s, peak RSS $rss KiB, $errs bytes on stderr"
  kill "$caller" 2>/dev/null
  wait "$caller" 2>/dev/null
  stop_line
  check "$word, $kind: the engine ends by itself" 1 "$RC"
  check "$word, $kind: within the limit and its grace" yes \
    "$([ "$took" -le 15 ] && echo yes || echo "no: $took s")"
  # The first row's peak is the engine's own size in this build.
  [ -n "${base_rss:-}" ] || base_rss=$rss
  check "$word, $kind: memory stays within 4 MiB of the first row's" yes \
    "$([ "$rss" -le $((base_rss + 4096)) ] && echo yes || echo "no: $rss KiB against $base_rss")"
  check "$word, $kind: a few lines on stderr" yes \
    "$([ "$errs" -le 2000 ] && echo yes || echo "no: $errs bytes")"
  if [ "${word:0:1}" = s ]; then
    check "$word, $kind: not sent" "E 1000000 big.bin" "$(log_summary)"
  else
    check "$word, $kind: nothing stored" "" "$(cd "$UP" && ls -A)"
  fi
done <<'ROWS'
rmb|zsinit
rmb|zcommand
rmb|zfile
rmb|trickle
rmb|deaf
smb|zrpos
smb|zcrc
rsb|yempty
ROWS

finish
