# vizave_idle.sh - the idle limit counts only signs of life from the caller.
#
# A caller frozen mid-upload (its sz stopped with SIGSTOP, the line still
# up) must not hold the node: the receiver keeps writing a retry header to
# the line every 10 s, and those bytes are no sign of life.
# With the limit set to 25 s (VIZAVE_IDLE_SECONDS), longer than the retry
# interval, the engine must end by itself soon after it.
#
# The other side of the rule: a download on a slow line, where the caller
# says nothing for seconds while the engine streams the file, is alive as
# long as the file's data leaves for the line; with a limit of 1 s it must
# still complete.
source "$ZAPTA_TESTS/support/blackbox.sh"
source "$ZAPTA_TESTS/support/vizave.bash"
require_tools

# word | caller's options
while IFS='|' read -r word far_opts; do
  fresh_dirs
  head -c 20000000 /dev/urandom >"$FAR/huge.bin"
  start_line
  # shellcheck disable=SC2086 # the options are split on purpose
  far_direct "$FAR" sz $far_opts huge.bin
  started=$SECONDS
  VIZAVE_IDLE_SECONDS=25 engine_bg p1 s38400 Lxfer01.log "$word" f "$UP/."
  wait_size "$UP/.vizave-*/1"
  frozen=$(ps -o pid= --ppid "$FAR_PID")
  kill -STOP $frozen
  wait "$ENGINE_PID"
  RC=$?
  echo "  $word: the engine ended $((SECONDS - started)) s after it started"
  kill -KILL $frozen 2>/dev/null
  wait "$FAR_PID" 2>/dev/null
  stop_line
  check "$word frozen caller: the engine ends by itself" 1 "$RC"
  check "$word frozen caller: the file is not received" E \
    "$(log_summary | awk '{ print $1 }')"
  check "$word frozen caller: nothing stored" "" "$(cd "$UP" && ls -A)"
done <<'ROWS'
rmb|-b -q
rsb|--ymodem -b -q
ROWS

# A download on a line of 50000 bytes a second (bench/paced_line.c): the
# caller's receiver acknowledges only every 64 KiB (about 1.3 s) while the
# engine streams 300 000 bytes for about 6 s; data leaving for the line
# keeps it alive under a limit of 1 s.
if command -v cc >/dev/null; then
  cc -O2 -o "$WORK/paced_line" "$ZAPTA_TESTS/../bench/paced_line.c"
  fresh_dirs
  head -c 300000 /dev/urandom >"$OPUS/slow.bin"
  printf 'slow.bin\r\n' >"$OPUS/EZapta01.lst"
  start_line
  (cd "$FAR" && exec timeout 60 "$WORK/paced_line" 50000 "$WORK/b" rz -b -q) &
  FAR_PID=$!
  VIZAVE_IDLE_SECONDS=1 engine p1 s38400 Lxfer01.log smb f @EZapta01.lst
  wait "$FAR_PID"
  stop_line
  check "slow download: complete" 0 "$RC"
  check "slow download: logged sent" "S 300000 slow.bin" "$(log_summary)"
  check "slow download: arrived whole" yes \
    "$(cmp -s "$OPUS/slow.bin" "$FAR/slow.bin" && echo yes || echo no)"
else
  skip "slow download" "cc is not installed"
fi

finish
