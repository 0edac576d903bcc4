# dos_emulator.bash - OPUS's node in dosemu2, stood in for by
# support/dos_session.py, with the guide's own files: the wrappers, the
# batch files and the emulator's settings of docs/examples/, each given
# this test's paths and nothing else changed.
#
# Sourced after support/blackbox.sh and support/transfer.bash (the line
# $WORK/a and $WORK/b, the caller in $FAR, the output in $OUT). Drive C:
# is $C, the node C:\OPUS\NODE1 is $C/opus/node1 (lower case, as the
# guide's Linux tree), OPUS's activity log C:\OPUS\OPUS.LOG is
# $C/opus/opus.log. The wrappers lie in $SITE/bin (the guide's
# /usr/local/bin), the emulator starts in $SITE/dosemu, the relay's link
# and socket lie in $SITE/run (the guide's /run/zapta8k).

DOS_SESSION="$ZAPTA_TESTS/support/dos_session.py"
EXAMPLES="$ZAPTA_TESTS/../docs/examples"
C="$WORK/c"
NODE="$C/opus/node1"
UP="$C/opus/upload"
SITE="$WORK/site"

# site FILE: the example FILE with this test's paths in place of the
# guide's, on standard output.
site() {
  sed -e "s|/srv/dos/c|$C|g" -e "s|/usr/local/bin/|$SITE/bin/|g" \
    -e "s|/dev/ttyS0|$WORK/a|g" -e "s|/usr/bin/zapta8k|$ZAPTA_BIN/zapta8k|g" \
    -e "s|/usr/bin/zapta-relay|$ZAPTA_BIN/zapta-relay|g" -e "s|/run/zapta8k|$SITE/run|g" "$1"
}

# fresh_site: drive C: with the node (vizave.com beside the driver), its
# files, the upload directory and the activity log; the wrappers in
# $SITE/bin, the batch files in C:\OPUS, the settings in $SITE/dosemurc;
# fresh caller and output directories.
fresh_site() {
  rm -rf "$C" "$SITE" "$FAR" "$OUT"
  mkdir -p "$NODE" "$C/opus/files" "$UP" "$SITE/bin" "$SITE/dosemu" "$SITE/run" \
    "$FAR" "$OUT"
  cp "$ZAPTA_BIN/vizave.com" "$NODE/"
  printf '%s\r\n' "$EARLIER_ACTIVITY" >"$C/opus/opus.log"
  local name
  for name in opus-zmodem opus-ymodem; do
    site "$EXAMPLES/$name" >"$SITE/bin/$name"
    chmod 755 "$SITE/bin/$name"
  done
  for name in ZAPTAZM.BAT ZAPTAYM.BAT; do site "$EXAMPLES/$name" >"$C/opus/$name"; done
  site "$EXAMPLES/dosemurc" >"$SITE/dosemurc"
}

# opus_batch FILE TASK PROTOCOL LINE...: OPUS's part as a DOS batch file
# FILE: map drive C: as the guide says, go to the node, write the control
# file EZAPTA<task>.CTL (or DZAPTA...) with DOS echo, one LINE each, and
# call the protocol's batch file C:\OPUS\<PROTOCOL> with -T<task>; then
# show the result file, named in upper case as OPUS names it, when there
# is one.
opus_batch() {
  local file=$1 task=$2 protocol=$3 line control into='>'
  shift 3
  printf -v control '%s%02d.CTL' "${PREFIX^^}" "$task"
  {
    printf '@echo off\r\n'
    printf 'lredir -f C: %s\r\n' "$C"
    printf 'cd \\OPUS\\NODE1\r\n'
    for line in "$@"; do
      printf 'echo %s %s %s\r\n' "$line" "$into" "$control"
      into='>>'
    done
    printf 'call C:\\OPUS\\%s -T%d\r\n' "$protocol" "$task"
    printf 'if exist %s type %s\r\n' "${control%.CTL}.LOG" "${control%.CTL}.LOG"
  } >"$file"
}

# The head of every control file of these tests, in DOS paths.
DOS_HEAD=('Modem 1 9600 0 0 9600' 'Log C:\OPUS\OPUS.LOG'
  'Uploads C:\OPUS\UPLOAD\' 'Downloads C:\OPUS\FILES\')

# protocol_of PROGRAM: the guide's batch file for the deliverable.
protocol_of() {
  case $1 in
    zapta8k-g) echo ZAPTAZM.BAT ;;
    zapta8k) echo ZAPTAYM.BAT ;;
  esac
}

# dos_run BATCH [SESSION-OPTION...]: the DOS session runs BATCH (a Linux
# path); its screen goes to $OUT/screen; sets RC to the errorlevel.
dos_run() {
  local batch=$1 root=()
  shift
  [ "$(id -u)" -eq 0 ] && root=(--root-ok)
  timeout 90 python3 "$DOS_SESSION" --dosemurc "$SITE/dosemurc" \
    --start-dir "$SITE/dosemu" "${root[@]}" "$@" "$batch" </dev/null \
    >"$OUT/screen" 2>"$OUT/session.err"
  RC=$?
}

# dos_file DIR NAME: the path of NAME in DIR found case-blind, as DOS
# finds it (the exact name first); nothing when there is none.
dos_file() {
  local path base
  if [ -e "$1/$2" ]; then
    echo "$1/$2"
    return
  fi
  for path in "$1"/*; do
    base=${path##*/}
    if [ "${base,,}" = "${2,,}" ]; then
      echo "$path"
      return
    fi
  done
}

# dos_activity: OPUS's activity log, dates and times masked.
dos_activity() {
  LC_ALL=C sed -E 's/^= [0-3][0-9] [A-Z][a-z]{2} [0-2][0-9]:[0-5][0-9]:[0-5][0-9] OPUS /= DD Mon HH:MM:SS OPUS /' \
    "$C/opus/opus.log"
}
