# vizave_drop.sh - the line drops in the middle of a file.
#
# The caller's lrzsz is frozen mid-file (SIGSTOP, so the transfer cannot
# finish first) and the line is cut (socat killed). The engine must end on
# its own, log no S or R for that file, L when it was told to watch the
# carrier and E otherwise, E for a listed file it never reached, and leave
# no partial upload behind.
source "$ZAPTA_TESTS/support/blackbox.sh"
source "$ZAPTA_TESTS/support/vizave.bash"
require_tools

# The caller's lrzsz runs under `timeout`: its id is the child of FAR_PID.
far_lrzsz() { ps -o pid= --ppid "$FAR_PID"; }

# freeze_far FILE-GLOB: once FILE-GLOB has data, stops the caller's lrzsz.
freeze_far() {
  wait_bytes "$1" 100000
  FROZEN=$(far_lrzsz)
  kill -STOP $FROZEN
}

# end_far: kills the frozen caller and reaps it.
end_far() {
  kill -KILL $FROZEN 2>/dev/null
  wait "$FAR_PID" 2>/dev/null
}

# freeze_and_cut FILE-GLOB: freezes the caller mid-file, drops the line,
# waits for the engine.
freeze_and_cut() {
  freeze_far "$1"
  stop_line
  wait "$ENGINE_PID"
  RC=$?
  end_far
}

# word | carrier option ("-" for none) | status of the cut file | size
while IFS='|' read -r word carrier cut size; do
  line_options "$word" "$carrier"

  # sending: small completes, huge is cut, after is never reached
  fresh_dirs
  printf 'small\n' >"$OPUS/small.txt"
  head -c "$size" /dev/urandom >"$OPUS/huge.bin"
  printf 'after\n' >"$OPUS/after.txt"
  printf 'small.txt\r\nhuge.bin\r\nafter.txt\r\n' >"$OPUS/EZapta01.lst"
  start_line
  far_direct "$FAR" rz "${far_opts[@]}"
  engine_bg p1 s38400 Lxfer01.log "${opts[@]}" "s${word:1}" f @EZapta01.lst
  freeze_and_cut "$FAR/huge.bin"
  check "$word send cut exit" 1 "$RC"
  check "$word send cut log" "S 6 small.txt
$cut $size huge.bin
E 6 after.txt" "$(log_summary)"

  # receiving: small completes, huge is cut, after never announced
  fresh_dirs
  printf 'small\n' >"$FAR/small.txt"
  head -c "$size" /dev/urandom >"$FAR/huge.bin"
  printf 'after\n' >"$FAR/after.txt"
  start_line
  far_direct "$FAR" sz "${far_opts[@]}" small.txt huge.bin after.txt
  engine_bg p1 s38400 Lxfer01.log "${opts[@]}" "r${word:1}" f "$UP/."
  freeze_and_cut "$UP/.vizave-*/2"
  check "$word receive cut exit" 1 "$RC"
  check "$word receive cut status" "R 6 $UP/small.txt
$cut $UP/huge.bin" "$(log_summary | awk '{ print $1, ($1 == "R" ? $2 " " : "") $3 }')"
  check "$word receive cut layout" ok "$(log_layout_ok)"
  check "$word no partial upload" "small.txt" "$(cd "$UP" && ls -A)"
done <<'ROWS'
smb|c|L|20000000
smb|-|E|20000000
ssb|c|L|2000000
ssb|-|E|2000000
ROWS

# SIGTERM in the middle of a file: the engine ends, logs, and gives the
# line its settings back.
fresh_dirs
printf 'small\n' >"$OPUS/small.txt"
head -c 20000000 /dev/urandom >"$OPUS/huge.bin"
printf 'small.txt\r\nhuge.bin\r\n' >"$OPUS/EZapta01.lst"
start_line
stty -F "$WORK/a" hupcl icanon echo
before=$(stty -g -F "$WORK/a")
far_direct "$FAR" rz -b -q
engine_bg p1 s38400 Lxfer01.log smb f @EZapta01.lst
freeze_far "$FAR/huge.bin"
check "while ours: raw, no hang-up on close" "-hupcl -icanon -echo" \
  "$(stty -a -F "$WORK/a" | grep -o -E -- '-?(hupcl|icanon|echo)( |$)' | tr -d ' ' | xargs)"
kill -TERM "$ENGINE_PID"
wait "$ENGINE_PID"
RC=$?
check "stopped exit" 1 "$RC"
check "stopped log" "S 6 small.txt
E 20000000 huge.bin" "$(log_summary)"
check "stopped line settings restored" "$before" "$(stty -g -F "$WORK/a")"
end_far
stop_line

finish
