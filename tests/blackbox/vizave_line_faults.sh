# vizave_line_faults.sh - a ZMODEM download through a line that loses 4 KiB
# once, with the caller's rz behind it.
#
# The caller's rz asks for the lost part again and gets both files whole;
# after such a reposition sz may give a file no closing line and call it
# "skipped" (glued to a progress line). A file is logged S exactly when it
# reached the caller whole. Several rounds, as the reposition falls
# differently each time.
source "$ZAPTA_TESTS/support/blackbox.sh"
source "$ZAPTA_TESTS/support/vizave.bash"
require_tools

# far_lossy DIR SKIP LOSE: the caller's rz in DIR, the line's bytes to it
# passed on except LOSE bytes after the first SKIP.
far_lossy() {
  rm -f "$WORK/far.rc"
  {
    printf 'cd %q || exit 1\n' "$1"
    printf '{ dd iflag=count_bytes bs=64K count=%d status=none\n' "$2"
    printf '  dd iflag=count_bytes,fullblock bs=%d count=%d of=/dev/null status=none\n' "$3" "$3"
    printf '  exec cat; } | { rz -b -q 2>%q; echo $? >%q; }\n' "$WORK/far.err" "$WORK/far.rc"
  } >"$WORK/far.sh"
  timeout 60 socat FILE:"$WORK/b",raw,echo=0 EXEC:"bash $WORK/far.sh" \
    2>/dev/null &
  FAR_PID=$!
  FAR_RELAYED=1
}

# S when the caller's copy is whole, else E
expected() { cmp -s "$OPUS/$1" "$FAR/$1" && echo S || echo E; }

rounds=10
for round in $(seq 1 $rounds); do
  fresh_dirs
  head -c 2000000 /dev/urandom >"$OPUS/a.bin"
  head -c 300000 /dev/urandom >"$OPUS/b.bin"
  printf 'a.bin\r\nb.bin\r\n' >"$OPUS/EZapta01.lst"
  start_line
  far_lossy "$FAR" 1000000 4096
  engine p1 s38400 Lxfer01.log smb f @EZapta01.lst
  # rz's exit; the filter in front of it reads on until the line goes.
  timeout 20 bash -c "until [ -s '$WORK/far.rc' ]; do sleep 0.02; done"
  FAR_RC=$(cat "$WORK/far.rc" 2>/dev/null || echo none)
  kill "$FAR_PID" 2>/dev/null
  wait "$FAR_PID" 2>/dev/null
  stop_line
  check "round $round: the caller's rz" 0 "$FAR_RC"
  check "round $round: both reached the caller" "S S" "$(expected a.bin) $(expected b.bin)"
  check "round $round: logged as they reached it" "$(expected a.bin) $(expected b.bin)" \
    "$(log_summary | awk '{ print $1 }' | xargs)"
  check "round $round: exit" 0 "$RC"
  grep -q 'sz: skipped' "$WORK/engine.err" && glued=$((${glued:-0} + 1))
done
echo "rounds where sz called a delivered file skipped: ${glued:-0} of $rounds"

# The engine cannot write its log (a file size limit of 0: each write
# fails with EFBIG): it leaves no log at all, not a part of one.
fresh_dirs
printf 'small\n' >"$OPUS/small.txt"
printf 'small.txt\r\n' >"$OPUS/EZapta01.lst"
start_line
far "$FAR" rz -b -q
# (its stderr through a pipe, which the limit does not touch)
(cd "$OPUS" && trap '' XFSZ && ulimit -f 0 && ZAPTA_PORT1="$WORK/a" exec timeout 60 \
  "$ENGINE" p1 s38400 Lxfer01.log smb f @EZapta01.lst 2>&1) | cat >"$WORK/engine.err"
RC=${PIPESTATUS[0]}
wait_far
stop_line
check "log not writable: exit" 1 "$RC"
check "log not writable: said so" 1 "$(grep -c 'cannot write transfer log' "$WORK/engine.err")"
check "log not writable: no log, whole or part" "" "$(cd "$OPUS" && ls xfer01.log* 2>/dev/null)"

finish
