# road_task1.sh - OPUS's request for task 1, from the control file to the
# result file and the exit code, in both deliverables.
#
# The line is a pseudo-terminal at 2400 bps while the control file says
# 1200 (hexadecimal 4B0), so the tail's "s2400" is the measured rate.
source "$ZAPTA_TESTS/blackbox/road_common.sh"

if ! start_line; then
  skip "every road" "no pseudo-terminal line (socat)"
  finish
  exit
fi
export ZAPTA_PORT1="$WORK/a"

# args_of TEXT...: the expected argument record, one per line.
args_of() { printf '%s\n' "$@"; }

# --- the typical request in each deliverable: Send with the link rate
# equal to the line rate, then Send with a lower link rate, then Get
while read -r program prefix send receive; do
  opus="$WORK/$program/opus"
  make_opus "$opus"
  ctl="$opus/${prefix}01.ctl"
  write_control "$ctl" "1 4B0 0 0 960" "$opus/OPUS.LOG" "$opus/upload/" \
    "Send $opus/files/demo.zip" "Send $opus/files/readme.txt"
  { record S 4 "$opus/files/demo.zip"; record s 7 "$opus/files/readme.txt"; } >"$WORK/log"
  printf 'Sent old.zip 1\r\n' >"$opus/${prefix}01.log"
  printf 'old transfer log\r\n' >"$opus/xfer01.log"
  control_bytes=$(od -c <"$ctl")

  ENGINE_LOG="$WORK/log" run_driver "$opus" "$program" -T1
  check "$program send: exit code" 0 "$RC"
  check "$program send: stdout" "" "$OUT"
  check "$program send: stderr" "" "$ERR"
  check "$program send: arguments" \
    "$(args_of p1 s2400 Lxfer01.log "$send" f "@$opus/${prefix}01.lst")" "$(cat "$RECORD/args")"
  check_file "$program send: send list the engine read" "$RECORD/sendlist" \
    "$opus/files/demo.zip\r\n$opus/files/readme.txt\r\n"
  check_file "$program send: result file" "$opus/${prefix}01.log" \
    "Sent $opus/files/demo.zip 4\r\nSent $opus/files/readme.txt 7\r\n"
  check "$program send: activity lines" \
    "$(printf '= DD Mon HH:MM:SS OPUS DL-Zapta8K %s (sent)\r\n' "$opus/files/demo.zip" "$opus/files/readme.txt")" \
    "$(activity "$opus/OPUS.LOG")"
  check "$program send: control file kept as it was" "$control_bytes" "$(od -c <"$ctl")"
  check_absent "$program send: transfer log removed" "$opus/xfer01.log"
  check_absent "$program send: send list removed" "$opus/${prefix}01.lst"

  write_control "$ctl" "1 4B0 0 0 12C" "$opus/OPUS.LOG" "$opus/upload/" \
    "Send $opus/files/demo.zip"
  record S 4 "$opus/files/demo.zip" >"$WORK/log"
  ENGINE_LOG="$WORK/log" run_driver "$opus" "$program" -T1
  check "$program link rate 300: exit code" 0 "$RC"
  check "$program link rate 300: arguments" \
    "$(args_of p1 s2400 Lxfer01.log u300 c l "$send" f "@$opus/${prefix}01.lst")" \
    "$(cat "$RECORD/args")"

  : >"$opus/OPUS.LOG"
  write_control "$ctl" "1 4B0 0 0 12C" "$opus/OPUS.LOG" "$opus/upload/" \
    "Get $opus/upload/"
  record R 9 "$opus/upload/new.zip" >"$WORK/log"
  ENGINE_LOG="$WORK/log" run_driver "$opus" "$program" -T1
  check "$program get: exit code" 0 "$RC"
  check "$program get: arguments" \
    "$(args_of p1 s2400 Lxfer01.log u300 c l "$receive" f "$opus/upload/.")" \
    "$(cat "$RECORD/args")"
  check_absent "$program get: no send list for the engine" "$RECORD/sendlist"
  check_file "$program get: result file" "$opus/${prefix}01.log" \
    "Got $opus/upload/new.zip 9\r\n"
  check "$program get: activity line" \
    "$(printf "= DD Mon HH:MM:SS OPUS UL-Zapta8K %s (rec'd)\r\n" "$opus/upload/new.zip")" \
    "$(activity "$opus/OPUS.LOG")"
  check_absent "$program get: no send list left" "$opus/${prefix}01.lst"
  check_absent "$program get: transfer log removed" "$opus/xfer01.log"
done <<'ROWS'
zapta8k-g EZapta smb rmb
zapta8k DZapta ssb rsb
ROWS

# --- a direction that is neither Send nor Get: the tail ends after the
# transfer log; a log left still gives its result line and activity line
opus="$WORK/neither/opus"
make_opus "$opus"
write_control "$opus/EZapta01.ctl" "1 4B0 0 0 960" "$opus/OPUS.LOG" "$opus/upload/"
record S 4 "$opus/files/demo.zip" >"$WORK/log"
ENGINE_LOG="$WORK/log" run_driver "$opus" zapta8k-g -T1
check "neither: exit code" 0 "$RC"
check "neither: arguments" "$(args_of p1 s2400 Lxfer01.log)" "$(cat "$RECORD/args")"
check_file "neither: result line without a verb" "$opus/EZapta01.log" " 4\r\n"
check "neither: activity line without a body" \
  "$(printf '= DD Mon HH:MM:SS OPUS  (sent)\r\n')" "$(activity "$opus/OPUS.LOG")"

# --- a home directory with a blank in it: the send list's path is one
# argument, whole
opus="$WORK/home/opus dir"
make_opus "$opus"
mkdir -p "$WORK/logs"
: >"$WORK/logs/OPUS.LOG"
write_control "$opus/EZapta01.ctl" "1 4B0 0 0 960" "$WORK/logs/OPUS.LOG" \
  "$WORK/upload/" "Send files/demo.zip"
record S 4 files/demo.zip >"$WORK/log"
ENGINE_LOG="$WORK/log" run_driver "$opus" zapta8k-g -T1
check "blank in home: exit code" 0 "$RC"
check "blank in home: arguments" \
  "$(args_of p1 s2400 Lxfer01.log smb f "@$opus/EZapta01.lst")" "$(cat "$RECORD/args")"
check_file "blank in home: send list the engine read" "$RECORD/sendlist" 'files/demo.zip\r\n'
check_file "blank in home: result file" "$opus/EZapta01.log" 'Sent files/demo.zip 4\r\n'

# --- a tail that would pass 180 characters: the engine never starts; the
# old result file and transfer log are gone, the send list stays
opus="$WORK/$(printf 'o%.0s' $(seq 150))"
make_opus "$opus"
write_control "$opus/EZapta01.ctl" "1 4B0 0 0 960" "$WORK/logs/OPUS.LOG" \
  "$WORK/upload/" "Send files/demo.zip"
printf 'Sent old.zip 1\r\n' >"$opus/EZapta01.log"
printf 'old transfer log\r\n' >"$opus/xfer01.log"
ENGINE_LOG="$WORK/log" run_driver "$opus" zapta8k-g -T1
check "long tail: exit code" 1 "$RC"
check "long tail: message" "Engine : command tail too long" "$OUT"
check_absent "long tail: engine not started" "$RECORD/started"
check_absent "long tail: old result file erased" "$opus/EZapta01.log"
check_absent "long tail: old transfer log erased" "$opus/xfer01.log"
check_file "long tail: send list left" "$opus/EZapta01.lst" 'files/demo.zip\r\n'

# --- a stop on a missing activity log: found before the engine runs, so
# nothing is transferred that cannot be logged; the old result file and
# transfer log are gone, the send list stays
opus="$WORK/nolog/opus"
make_opus "$opus"
write_control "$opus/EZapta01.ctl" "1 4B0 0 0 960" "$opus/NOPE.LOG" "$opus/upload/" \
  "Send $opus/files/demo.zip" "Send $opus/files/readme.txt"
{ record S 4 "$opus/files/demo.zip"; record S 7 "$opus/files/readme.txt"; } >"$WORK/log"
printf 'Sent old.zip 1\r\n' >"$opus/EZapta01.log"
ENGINE_LOG="$WORK/log" run_driver "$opus" zapta8k-g -T1
check "missing activity log: exit code" 1 "$RC"
check "missing activity log: message" "Open : file not found ($opus/NOPE.LOG)" "$OUT"
check_absent "missing activity log: engine not started" "$RECORD/started"
check_absent "missing activity log: no result file" "$opus/EZapta01.log"
check_absent "missing activity log: no transfer log" "$opus/xfer01.log"
check_file "missing activity log: send list left" "$opus/EZapta01.lst" \
  "$opus/files/demo.zip\r\n$opus/files/readme.txt\r\n"
check_absent "missing activity log: not created" "$opus/NOPE.LOG"

finish
