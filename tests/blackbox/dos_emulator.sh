# dos_emulator.sh - OPUS in dosemu2 as docs/dos-emulator.md sets it up,
# with the guide's own wrappers, batch files and settings (docs/examples/,
# given this test's paths) and support/dos_session.py standing in for the
# emulator: a DOS batch file in OPUS's place maps drive C: with
# `lredir -f`, writes the control file with DOS echo (EZAPTA01.CTL, every
# line ending in a blank and CR LF), calls the protocol's batch file,
# whose `unix` starts the wrapper in the emulator's own start directory
# with only PATH and HOME, on a pseudo-terminal; then it shows the result
# file, found case-blind. lrzsz is the caller on a pseudo-terminal pair.
#
# - ZMODEM (ZAPTAZM.BAT, opus-zmodem, zapta8k-g) and YMODEM (ZAPTAYM.BAT,
#   opus-ymodem, zapta8k), each a download and an upload of three files:
#   errorlevel 0, the files intact, result file and activity log in DOS
#   form, the banner and the engine's lines on the DOS screen;
# - a missing file and no caller: errorlevel 0 all the same; only the
#   empty result file and the activity log's "(aborted)" tell;
# - no control file (-T99): errorlevel 192, the driver's message naming
#   EZapta99.ctl on the screen;
# - the wrapper without its `cd`: the driver looks for its control file
#   in the emulator's start directory and fails, errorlevel 192;
# - with zapta-relay owning the line and the emulator on its COM port: a
#   download as above, the emulator off the line for the run and on it
#   again afterwards.
source "$ZAPTA_TESTS/support/blackbox.sh"
source "$ZAPTA_TESTS/support/transfer.bash"
source "$ZAPTA_TESTS/support/dos_emulator.bash"
require_tools
command -v python3 >/dev/null || {
  skip "$(basename "$0")" "python3 is not installed"
  finish
  exit
}
OPUS_BAT="$C/opus/OPUS.BAT"

# screen_has NAME TEXT: the DOS screen shows TEXT.
screen_has() {
  check "$1" yes "$(LC_ALL=C grep -q -a -F -- "$2" "$OUT/screen" && echo yes)"
}

for program in zapta8k-g zapta8k; do
  use_deliverable "$program"
  protocol=$(protocol_of "$program")
  title="Zapta8K-G Transfer Protocol for OPUS"
  [ "$program" = zapta8k ] && title="Zapta8K Transfer Protocol for OPUS"

  # --- a download
  fresh_site
  head -c 70000 /dev/urandom >"$C/opus/files/demo.zip"
  printf 'Read me first.\r\n' >"$C/opus/files/ReadMe.Txt"
  opus_batch "$OPUS_BAT" 1 "$protocol" "${DOS_HEAD[@]}" \
    'Send C:\OPUS\FILES\DEMO.ZIP' 'Send C:\OPUS\FILES\README.TXT'
  start_line
  far "$FAR" rz "${FAR_OPTS[@]}"
  dos_run "$OPUS_BAT"
  wait_far
  stop_line
  check "$program download: errorlevel" 0 "$RC"
  check "$program download: far rz" 0 "$FAR_RC"
  check "$program download: demo.zip intact" same \
    "$(same "$C/opus/files/demo.zip" "$FAR/demo.zip")"
  check "$program download: ReadMe.Txt intact" same \
    "$(same "$C/opus/files/ReadMe.Txt" "$FAR/ReadMe.Txt")"
  check "$program download: the control file as DOS wrote it" \
    "$(printf '%s \r\n' "${DOS_HEAD[@]}" 'Send C:\OPUS\FILES\DEMO.ZIP' \
      'Send C:\OPUS\FILES\README.TXT' | od -An -c)" \
    "$(od -An -c <"$NODE/${PREFIX^^}01.CTL")"
  lines expected 'Sent C:\OPUS\FILES\DEMO.ZIP 70000' 'Sent C:\OPUS\FILES\README.TXT 16'
  check_bytes "$program download: result file" "$expected" "$(dos_file "$NODE" "${PREFIX}01.log")"
  lines expected "$EARLIER_ACTIVITY" \
    "$(act DL 'C:\OPUS\FILES\DEMO.ZIP' '(sent)')" \
    "$(act DL 'C:\OPUS\FILES\README.TXT' '(sent)')"
  check_bytes "$program download: activity log" "$expected" <(dos_activity)
  screen_has "$program download: the banner on the screen" "$title"
  screen_has "$program download: the engine's line on the screen" "2 files, 2 complete"
  screen_has "$program download: DOS reads the result file" 'Sent C:\OPUS\FILES\README.TXT 16'
  check "$program download: the node" "${PREFIX^^}01.CTL ${PREFIX}01.log vizave.com" \
    "$(names "$NODE")"
  check "$program download: nothing in the start directory" "" "$(names "$SITE/dosemu")"

  # --- an upload of three files
  fresh_site
  printf 'first upload' >"$FAR/one.zip"
  head -c 30000 /dev/urandom >"$FAR/Two File.dat"
  printf 'third' >"$FAR/three.txt"
  opus_batch "$OPUS_BAT" 1 "$protocol" "${DOS_HEAD[@]}" 'Get C:\OPUS\UPLOAD\'
  start_line
  far "$FAR" sz "${FAR_OPTS[@]}" one.zip "Two File.dat" three.txt
  dos_run "$OPUS_BAT"
  wait_far
  stop_line
  check "$program upload: errorlevel" 0 "$RC"
  check "$program upload: far sz" 0 "$FAR_RC"
  check "$program upload: upload directory" "ONE.ZIP THREE.TXT TWOFILE.DAT" "$(names "$UP")"
  check "$program upload: Two File.dat intact" same "$(same "$FAR/Two File.dat" "$UP/TWOFILE.DAT")"
  lines expected 'Got C:\OPUS\UPLOAD\ONE.ZIP 12' 'Got C:\OPUS\UPLOAD\TWOFILE.DAT 30000' \
    'Got C:\OPUS\UPLOAD\THREE.TXT 5'
  check_bytes "$program upload: result file" "$expected" "$(dos_file "$NODE" "${PREFIX}01.log")"
  lines expected "$EARLIER_ACTIVITY" \
    "$(act UL 'C:\OPUS\UPLOAD\ONE.ZIP' "(rec'd)")" \
    "$(act UL 'C:\OPUS\UPLOAD\TWOFILE.DAT' "(rec'd)")" \
    "$(act UL 'C:\OPUS\UPLOAD\THREE.TXT' "(rec'd)")"
  check_bytes "$program upload: activity log" "$expected" <(dos_activity)
  screen_has "$program upload: DOS reads the result file" 'Got C:\OPUS\UPLOAD\THREE.TXT 5'
done

use_deliverable zapta8k-g

# --- a missing file: errorlevel 0; the result file is empty, the activity
# log says "(aborted)", the engine's reason is on the screen.
fresh_site
opus_batch "$OPUS_BAT" 1 ZAPTAZM.BAT "${DOS_HEAD[@]}" 'Send C:\OPUS\FILES\NOFILE.ZIP'
start_line
far "$FAR" rz "${FAR_OPTS[@]}"
dos_run "$OPUS_BAT"
kill "$FAR_PID" 2>/dev/null
wait "$FAR_PID" 2>/dev/null
stop_line
check "missing file: errorlevel" 0 "$RC"
check_bytes "missing file: result file empty" "" "$(dos_file "$NODE" EZapta01.log)"
lines expected "$EARLIER_ACTIVITY" "$(act DL 'C:\OPUS\FILES\NOFILE.ZIP' '(aborted)')"
check_bytes "missing file: activity log" "$expected" <(dos_activity)
screen_has "missing file: the engine's reason on the screen" "NOFILE.ZIP: No such file or directory"

# --- no caller: errorlevel 0 once the engine's idle limit has passed (2 s
# here: a variable of the emulator's own environment reaches the driver
# and the engine); the same empty result file and "(aborted)".
fresh_site
head -c 5000 /dev/urandom >"$C/opus/files/demo.zip"
opus_batch "$OPUS_BAT" 1 ZAPTAZM.BAT "${DOS_HEAD[@]}" 'Send C:\OPUS\FILES\DEMO.ZIP'
start_line
dos_run "$OPUS_BAT" --env VIZAVE_IDLE_SECONDS=2
stop_line
check "no caller: errorlevel" 0 "$RC"
check_bytes "no caller: result file empty" "" "$(dos_file "$NODE" EZapta01.log)"
lines expected "$EARLIER_ACTIVITY" "$(act DL 'C:\OPUS\FILES\DEMO.ZIP' '(aborted)')"
check_bytes "no caller: activity log" "$expected" <(dos_activity)
screen_has "no caller: the engine's line on the screen" "stopped: idle"

# --- no control file: -T99 names EZapta99.ctl; errorlevel 192.
fresh_site
printf '@echo off\r\nlredir -f C: %s\r\ncall C:\\OPUS\\ZAPTAZM.BAT -T99\r\n' "$C" >"$OPUS_BAT"
dos_run "$OPUS_BAT"
check "no control file: errorlevel" 192 "$RC"
screen_has "no control file: the message" "Open : file not found (EZapta99.ctl)"
check "no control file: nothing written in the node" "vizave.com" "$(names "$NODE")"

# --- with zapta-relay owning the line: the emulator's COM port is the
# relay's pseudo-terminal ($_com1 of the settings); the wrapper holds the
# line for the run. What the emulator writes meanwhile reaches no one, it
# receives nothing of the transfer, and it has its port back afterwards.
fresh_site
head -c 70000 /dev/urandom >"$C/opus/files/demo.zip"
com1=$(sed -n 's/^\$_com1 = "\(.*\)"$/\1/p' "$SITE/dosemurc")
check "relay: the settings' COM1 is the relay's" "$SITE/run/com1" "$com1"
start_line
"$ZAPTA_BIN/zapta-relay" serve "$WORK/a" "$com1" "$SITE/run/line1" 2>"$OUT/relay.err" &
relay=$!
timeout 10 bash -c "until [ -S '$SITE/run/line1' ] && [ -e '$com1' ]; do sleep 0.02; done"
socat -u FILE:"$com1",raw,echo=0 CREATE:"$OUT/emulator.in" &
emulator=$!
timeout 10 bash -c "until [ -e '$OUT/emulator.in' ]; do sleep 0.02; done"
opus_batch "$OPUS_BAT" 1 ZAPTAZM.BAT "${DOS_HEAD[@]}" 'Send C:\OPUS\FILES\DEMO.ZIP'
dos_run "$OPUS_BAT" &
session=$!
timeout 20 bash -c "until grep -q 'handed to a run' '$OUT/relay.err'; do sleep 0.02; done"
printf 'ATZ' >"$com1"
# The caller's receiver starts once the run holds the line: what it sends
# before would rightly go to the emulator.
far "$FAR" rz "${FAR_OPTS[@]}"
wait "$session"
check "relay: errorlevel" 0 "$?"
wait_far
check "relay: far rz" 0 "$FAR_RC"
check "relay: demo.zip intact" same "$(same "$C/opus/files/demo.zip" "$FAR/demo.zip")"
lines expected 'Sent C:\OPUS\FILES\DEMO.ZIP 70000'
check_bytes "relay: result file" "$expected" "$(dos_file "$NODE" EZapta01.log)"
printf 'RING' >"$WORK/b"
check "relay: the emulator has its port back" yes \
  "$(timeout 10 bash -c "until [ \"\$(cat '$OUT/emulator.in')\" = RING ]; do sleep 0.02; done" && echo yes)"
check "relay: the emulator received nothing of the run" RING "$(cat "$OUT/emulator.in")"
check "relay: its bytes of the run dropped" \
  "zapta-relay: the line is back (3 bytes the emulator wrote meanwhile dropped)" \
  "$(tail -n 1 "$OUT/relay.err")"
kill "$emulator" "$relay" 2>/dev/null
wait "$emulator" "$relay" 2>/dev/null
stop_line

# --- the wrapper without its cd: the driver runs in the emulator's start
# directory and finds no control file there.
fresh_site
sed -i '/^cd /d' "$SITE/bin/opus-zmodem"
head -c 5000 /dev/urandom >"$C/opus/files/demo.zip"
opus_batch "$OPUS_BAT" 1 ZAPTAZM.BAT "${DOS_HEAD[@]}" 'Send C:\OPUS\FILES\DEMO.ZIP'
dos_run "$OPUS_BAT"
check "wrapper without cd: errorlevel" 192 "$RC"
screen_has "wrapper without cd: the message" "Open : file not found (EZapta01.ctl)"
check "wrapper without cd: no result file" "" "$(dos_file "$NODE" EZapta01.log)"

finish
