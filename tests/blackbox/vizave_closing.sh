# vizave_closing.sh - no closing byte is lost, over many transfers.
#
# lrzsz writes to the line itself, its stdin and stderr on pipes. On a
# terminal lrzsz flushes its stdin's terminal as it ends, which would throw
# away its last bytes (the closing "OO", the final ACK) if that were the
# line: the other side would then wait some 30 s. So each transfer here
# checks that the caller (lrzsz on pipes behind socat, so the caller side
# loses nothing of its own) ends by itself at once with exit code 0, that
# the file arrived whole, and that the line's settings are those from
# before. Ten rounds of each protocol both ways.
source "$ZAPTA_TESTS/support/blackbox.sh"
source "$ZAPTA_TESTS/support/vizave.bash"
require_tools
ROUNDS=${ZAPTA_CLOSING_ROUNDS:-10}

# caller_ends: the caller ends within 5 s of the engine; prints yes or no.
caller_ends() {
  local _
  for _ in $(seq 100); do
    kill -0 "$FAR_PID" 2>/dev/null || { echo yes; return; }
    sleep 0.05
  done
  echo no
}

lost=0 runs=0
for word in smb ssb rmb rsb; do
  line_options "$word" -
  for round in $(seq "$ROUNDS"); do
    fresh_dirs
    head -c $((20000 + round * 1000)) /dev/urandom >"$WORK/file.bin"
    start_line
    before=$(stty -g -F "$WORK/a")
    if [ "${word:0:1}" = s ]; then
      cp "$WORK/file.bin" "$OPUS/file.bin"
      printf 'file.bin\r\n' >"$OPUS/EZapta01.lst"
      far "$FAR" rz "${far_opts[@]}"
      engine p1 s38400 Lxfer01.log "$word" f @EZapta01.lst
      arrived=$FAR/file.bin
    else
      cp "$WORK/file.bin" "$FAR/file.bin"
      far "$FAR" sz "${far_opts[@]}" file.bin
      engine p1 s38400 Lxfer01.log "$word" f "$UP/."
      arrived=$UP/file.bin
    fi
    ended=$(caller_ends)
    wait_far
    runs=$((runs + 1))
    if [ "$RC" != 0 ] || [ "$ended" != yes ] || [ "$FAR_RC" != 0 ] ||
      ! cmp -s "$WORK/file.bin" "$arrived" ||
      [ "$(stty -g -F "$WORK/a")" != "$before" ]; then
      lost=$((lost + 1))
      echo "  $word round $round: engine $RC, caller ended at once: $ended ($FAR_RC)"
    fi
    kill "$FAR_PID" 2>/dev/null
    wait "$FAR_PID" 2>/dev/null
    stop_line
  done
done
echo "  $runs transfers, $lost with a fault"
check "every transfer whole, every caller done at once, the line as before" 0 "$lost"

finish
