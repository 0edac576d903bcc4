# vizave_telnet.sh - a caller that comes in by telnet through a bridge that
# does not speak it: ZAPTA_TELNET1=1 and a telnet layer in front of the
# caller's lrzsz (support/caller_relay.c: IAC IAC for 0xFF, IAC NOP, an
# option request and a subnegotiation mixed in, split across writes).
#
# ZMODEM and YMODEM, both ways, with files dense in 0xFF: every file lands
# byte-identical and is logged exactly; the engine never sends a lone IAC.
# Without the variable the same line carries no telnet layer at all.
source "$ZAPTA_TESTS/support/blackbox.sh"
source "$ZAPTA_TESTS/support/vizave.bash"
require_tools
build_relay


make_files() {  # make_files DIR
  head -c 300000 /dev/urandom >"$1/random.bin"
  # every third byte 0xFF, and a file of nothing else
  head -c 200000 /dev/urandom |
    perl -0777 -pe 'for (my $i = 2; $i < length; $i += 3) { substr($_, $i, 1) = "\xff" }' \
      >"$1/thirds.bin"
  head -c 100000 /dev/zero | tr '\0' '\377' >"$1/ff.bin"
}

# word | receiver on the far end
while IFS='|' read -r word receiver; do
  fresh_dirs
  make_files "$OPUS"
  printf 'random.bin\r\nthirds.bin\r\nff.bin\r\n' >"$OPUS/EZapta01.lst"
  start_line
  read -r -a argv <<<"$receiver"
  far "$FAR" "$RELAY" --telnet "$WORK/faults" -- "${argv[@]}"
  ZAPTA_TELNET1=1 engine p1 s38400 Lxfer01.log "$word" f @EZapta01.lst
  wait_far
  stop_line
  check "$word telnet download exit" 0 "$RC"
  for f in random.bin thirds.bin ff.bin; do
    check "$word telnet download $f" same "$(same "$OPUS/$f" "$FAR/$f")"
  done
  check "$word telnet download log" "S 300000 random.bin
S 200000 thirds.bin
S 100000 ff.bin" "$(log_summary)"
  check "$word telnet download: no lone IAC" "lone IAC: 0" "$(cat "$WORK/faults" 2>&1)"
done <<'ROWS'
smb|rz -b -q
ssb|rz --ymodem -b -q
ROWS

while IFS='|' read -r word sender; do
  fresh_dirs
  make_files "$FAR"
  start_line
  read -r -a argv <<<"$sender"
  far "$FAR" "$RELAY" --telnet "$WORK/faults" -- "${argv[@]}" random.bin thirds.bin ff.bin
  ZAPTA_TELNET1=1 engine p1 s38400 Lxfer01.log "$word" f "$UP/."
  wait_far
  stop_line
  check "$word telnet upload exit" 0 "$RC"
  for f in random.bin thirds.bin ff.bin; do
    check "$word telnet upload $f" same "$(same "$FAR/$f" "$UP/$f")"
  done
  check "$word telnet upload log" "R 300000 $UP/random.bin
R 200000 $UP/thirds.bin
R 100000 $UP/ff.bin" "$(log_summary)"
  check "$word telnet upload: no lone IAC" "lone IAC: 0" "$(cat "$WORK/faults" 2>&1)"
done <<'ROWS'
rmb|sz -b -q
rsb|sz --ymodem -b -q
ROWS

# Without the variable nothing of telnet reaches the line: a plain caller
# gets the very bytes (no doubled 0xFF, no negotiation) and the file whole.
fresh_dirs
make_files "$OPUS"
printf 'ff.bin\r\n' >"$OPUS/EZapta01.lst"
start_line
far "$FAR" rz -b -q
engine p1 s38400 Lxfer01.log smb f @EZapta01.lst
wait_far
stop_line
check "plain line exit" 0 "$RC"
check "plain line ff.bin" same "$(same "$OPUS/ff.bin" "$FAR/ff.bin")"

finish
