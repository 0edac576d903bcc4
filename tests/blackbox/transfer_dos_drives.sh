# transfer_dos_drives.sh - real transfers through the driver and the real
# engine with a control file in DOS paths, as an OPUS in a DOS emulator
# writes it, and drive C: mapped to a Linux tree with lower- and mixed-case
# names; lrzsz is the caller on the far end of a pseudo-terminal pair.
#
# For zapta8k-g (ZMODEM) and zapta8k (YMODEM):
# - a download of demo.zip (512 bytes) and ReadMe.Txt, named in upper case
#   in the control file: both arrive intact; the result file and the
#   activity log name them in DOS form;
# - an upload of "my long name.tar.gz", of oldfile.zip (a name the upload
#   directory already holds, in lower case) and of con.txt (a name DOS
#   would take for its console): stored as unique 8.3 names, named so in
#   the result file, the existing file untouched, nothing stored outside
#   the upload directory; a second upload of oldfile.zip takes the next
#   free name.
source "$ZAPTA_TESTS/support/blackbox.sh"
source "$ZAPTA_TESTS/support/transfer.bash"
require_tools

C="$WORK/c"
NODE="$C/Opus/Node1"
UP="$C/Opus/Upload"
export ZAPTA_DRIVE_C="$C"

# make_drive: drive C: with the node, its files, the upload directory
# holding oldfile.zip, and the activity log in lower case.
make_drive() {
  rm -rf "$C" "$FAR" "$OUT"
  mkdir -p "$NODE" "$C/Opus/Files" "$UP" "$FAR" "$OUT"
  cp "$ZAPTA_BIN/vizave.com" "$NODE/"
  head -c 512 /dev/urandom >"$C/Opus/Files/demo.zip"
  printf 'Read me first.\r\n' >"$C/Opus/Files/ReadMe.Txt"
  printf 'kept' >"$UP/oldfile.zip"
  printf '%s\r\n' "$EARLIER_ACTIVITY" >"$C/Opus/opus.log"
}

# dos_control ENTRY...: task 1's control file in DOS paths.
dos_control() {
  printf '%s\r\n' 'Modem 1 9600 0 0 9600' 'Log C:\OPUS\OPUS.LOG' \
    'Uploads C:\OPUS\UPLOAD\' 'Downloads C:\OPUS\FILES\' "$@" \
    >"$NODE/${PREFIX}01.ctl"
}

# dos_activity: the activity log, dates and times masked.
dos_activity() {
  LC_ALL=C sed -E 's/^= [0-3][0-9] [A-Z][a-z]{2} [0-2][0-9]:[0-5][0-9]:[0-5][0-9] OPUS /= DD Mon HH:MM:SS OPUS /' \
    "$C/Opus/opus.log"
}

for program in zapta8k-g zapta8k; do
  use_deliverable "$program"

  # --- download
  make_drive
  dos_control 'Send C:\OPUS\FILES\DEMO.ZIP' 'Send C:\OPUS\FILES\README.TXT'
  transfer "$FAR" rz "${FAR_OPTS[@]}"
  check_transfer_ok "$program download:"
  check "$program download: demo.zip intact" same \
    "$(same "$C/Opus/Files/demo.zip" "$FAR/demo.zip")"
  check "$program download: ReadMe.Txt intact" same \
    "$(same "$C/Opus/Files/ReadMe.Txt" "$FAR/ReadMe.Txt")"
  lines expected 'Sent C:\OPUS\FILES\DEMO.ZIP 512' \
    'Sent C:\OPUS\FILES\README.TXT 16'
  check_bytes "$program download: result file" "$expected" \
    "$NODE/${PREFIX}01.log"
  lines expected "$EARLIER_ACTIVITY" \
    "$(act DL 'C:\OPUS\FILES\DEMO.ZIP' '(sent)')" \
    "$(act DL 'C:\OPUS\FILES\README.TXT' '(sent)')"
  check_bytes "$program download: activity log" "$expected" <(dos_activity)
  check "$program download: work files left" \
    "${PREFIX}01.ctl ${PREFIX}01.log vizave.com" "$(names "$NODE")"

  # --- upload
  make_drive
  printf 'a long name' >"$FAR/my long name.tar.gz"
  printf 'new old file' >"$FAR/oldfile.zip"
  printf 'device' >"$FAR/con.txt"
  dos_control 'Get C:\OPUS\UPLOAD\'
  transfer "$FAR" sz "${FAR_OPTS[@]}" "my long name.tar.gz" oldfile.zip con.txt
  check_transfer_ok "$program upload:"
  check "$program upload: upload directory" \
    "CON_.TXT MYLONGNA.GZ OLDFIL~1.ZIP oldfile.zip" "$(names "$UP")"
  check "$program upload: long name intact" same \
    "$(same "$FAR/my long name.tar.gz" "$UP/MYLONGNA.GZ")"
  check "$program upload: second oldfile.zip intact" same \
    "$(same "$FAR/oldfile.zip" "$UP/OLDFIL~1.ZIP")"
  check_bytes "$program upload: existing file untouched" kept "$UP/oldfile.zip"
  lines expected 'Got C:\OPUS\UPLOAD\MYLONGNA.GZ 11' \
    'Got C:\OPUS\UPLOAD\OLDFIL~1.ZIP 12' 'Got C:\OPUS\UPLOAD\CON_.TXT 6'
  check_bytes "$program upload: result file" "$expected" "$NODE/${PREFIX}01.log"
  lines expected "$EARLIER_ACTIVITY" \
    "$(act UL 'C:\OPUS\UPLOAD\MYLONGNA.GZ' "(rec'd)")" \
    "$(act UL 'C:\OPUS\UPLOAD\OLDFIL~1.ZIP' "(rec'd)")" \
    "$(act UL 'C:\OPUS\UPLOAD\CON_.TXT' "(rec'd)")"
  check_bytes "$program upload: activity log" "$expected" <(dos_activity)
  check "$program upload: nothing stored elsewhere" \
    "Files Node1 Upload opus.log" "$(names "$C/Opus")"
  check "$program upload: nothing in the node" \
    "${PREFIX}01.ctl ${PREFIX}01.log vizave.com" "$(names "$NODE")"

  # --- a second upload of the same names into the same directory: new
  # names again, nothing overwritten
  printf 'third' >"$FAR/oldfile.zip"
  transfer "$FAR" sz "${FAR_OPTS[@]}" oldfile.zip
  check "$program upload again: exit" 0 "$RC"
  check "$program upload again: upload directory" \
    "CON_.TXT MYLONGNA.GZ OLDFIL~1.ZIP OLDFIL~2.ZIP oldfile.zip" \
    "$(names "$UP")"
  check_bytes "$program upload again: earlier upload untouched" \
    'new old file' "$UP/OLDFIL~1.ZIP"
  lines expected 'Got C:\OPUS\UPLOAD\OLDFIL~2.ZIP 5'
  check_bytes "$program upload again: result file" "$expected" \
    "$NODE/${PREFIX}01.log"
done

finish
