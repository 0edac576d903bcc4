# vizave_typing.sh - a caller who types instead of starting a transfer.
#
# The caller's terminal never starts its receiver (or sender) and sends
# text a few times a second, and at the same time asks again and again
# for the start (a repeated ZRINIT, a repeated 'C'): none of it moves the
# transfer on, so with VIZAVE_IDLE_SECONDS=3 the engine ends by itself,
# the listed files E, nothing stored, exit 1.
source "$ZAPTA_TESTS/support/blackbox.sh"
source "$ZAPTA_TESTS/support/vizave.bash"
require_tools

# typist TEXT: writes TEXT to the caller's end of the line every 0.2 s
# until killed; sets TYPIST_PID.
typist() {
  (
    while :; do
      printf '%s' "$1"
      sleep 0.2
    done >"$WORK/b"
  ) &
  TYPIST_PID=$!
}

hello=$'hello? is anyone there?\r\n'
# ZRINIT as a receiver that never goes further would send it
zrinit=$'**\x18B0100000023be50\r\n\x11'
# word | what the caller sends | engine's target
while IFS='|' read -r word kind; do
  fresh_dirs
  printf 'x\n' >"$OPUS/x.txt"
  printf 'x.txt\r\n' >"$OPUS/EZapta01.lst"
  start_line
  case $kind in
  text) typist "$hello" ;;
  zrinit) typist "$hello$zrinit" ;;
  crc) typist "${hello}C" ;;
  esac
  target=@EZapta01.lst
  [ "${word:0:1}" = r ] && target="$UP/."
  started=$SECONDS
  (cd "$OPUS" && ZAPTA_PORT1="$WORK/a" VIZAVE_IDLE_SECONDS=3 timeout 60 \
    "$ENGINE" p1 s38400 Lxfer01.log "$word" f "$target" 2>"$WORK/engine.err")
  RC=$?
  took=$((SECONDS - started))
  echo "  $word, a caller typing ($kind): the engine ended $took s after it started"
  kill "$TYPIST_PID" 2>/dev/null
  wait "$TYPIST_PID" 2>/dev/null
  stop_line
  check "$word, a caller typing ($kind): the engine ends by itself" 1 "$RC"
  check "$word, a caller typing ($kind): within the limit and its grace" yes \
    "$([ "$took" -le 15 ] && echo yes || echo "no: $took s")"
  if [ "${word:0:1}" = s ]; then
    check "$word, a caller typing ($kind): not sent" "E 2 x.txt" "$(log_summary)"
  else
    check "$word, a caller typing ($kind): nothing received" "" "$(log_summary)"
    check "$word, a caller typing ($kind): nothing stored" "" "$(cd "$UP" && ls -A)"
  fi
done <<'ROWS'
smb|text
smb|zrinit
ssb|text
ssb|crc
rmb|text
rsb|text
ROWS

finish
