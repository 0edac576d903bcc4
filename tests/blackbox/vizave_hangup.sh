# vizave_hangup.sh - a hang-up while the engine sends ends it at once.
#
# The caller stops reading mid-file (its lrzsz frozen with SIGSTOP), so
# everything between sz and the line fills up; then the line is cut
# (socat killed). The engine must not wait on sz, blocked writing to a
# line that is gone: it ends well within the time lrzsz is given to stop
# (2 s) plus the time it is given to drain (5 s), which is what it took
# when it stopped reading sz while its buffer to the line was full.
source "$ZAPTA_TESTS/support/blackbox.sh"
source "$ZAPTA_TESTS/support/vizave.bash"
require_tools

# Seconds, with a fraction, since the epoch.
now() { date +%s.%N; }

# word | carrier option ("-" for none) | status of the cut file | size
while IFS='|' read -r word carrier cut size; do
  line_options "$word" "$carrier"
  fresh_dirs
  head -c "$size" /dev/urandom >"$OPUS/huge.bin"
  printf 'huge.bin\r\n' >"$OPUS/EZapta01.lst"
  start_line
  far_direct "$FAR" rz "${far_opts[@]}"
  engine_bg p1 s38400 Lxfer01.log "${opts[@]}" "$word" f @EZapta01.lst
  wait_size "$FAR/huge.bin"
  frozen=$(ps -o pid= --ppid "$FAR_PID")
  kill -STOP $frozen
  sleep 0.5 # sz fills the line and blocks
  cut_at=$(now)
  stop_line
  wait "$ENGINE_PID"
  RC=$?
  took=$(awk -v a="$cut_at" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }')
  kill -KILL $frozen 2>/dev/null
  wait "$FAR_PID" 2>/dev/null
  echo "  $word ${carrier/-/no carrier watch}: ended $took s after the hang-up"
  check "$word hang-up exit" 1 "$RC"
  check "$word hang-up log" "$cut $size huge.bin" "$(log_summary)"
  check "$word hang-up ends before lrzsz's grace and drain ($took s)" yes \
    "$(awk -v t="$took" 'BEGIN { print (t < 3) ? "yes" : "no" }')"
done <<'ROWS'
smb|c|L|50000000
smb|-|E|50000000
ssb|-|E|2000000
ROWS

finish
