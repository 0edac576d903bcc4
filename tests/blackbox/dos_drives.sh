# dos_drives.sh - a control file in DOS paths, as an OPUS in a DOS emulator
# writes it, with drive C: mapped by ZAPTA_DRIVE_C to a directory whose
# Linux names are in lower and mixed case. A stand-in vizave.com keeps its
# command tail and send list and logs every listed file as sent, so the
# driver's part is seen whole: the POSIX paths it hands on, the DOS names
# it writes back, and the paths it refuses before the engine runs. For
# both deliverables; the real engine's part is in transfer_dos_drives.sh.
source "$ZAPTA_TESTS/support/blackbox.sh"

# The line of port 1 is no terminal, so nothing real is opened.
export ZAPTA_PORT1=/dev/null

C="$WORK/c"

# A stand-in engine: keeps its tail and send list, and logs each listed
# file as sent with its size (a Get request: one received NEW.ZIP).
engine() {
  cat >"$1/vizave.com" <<'SCRIPT'
#!/bin/sh
printf '%s\n' "$*" >engine-tail
log= list= dir=
for a in "$@"; do
  case $a in L*) log=${a#L} ;; @*) list=${a#@} ;; */.) dir=${a%.} ;; esac
done
: >"$log"
if [ -n "$list" ]; then
  cp "$list" engine-list
  tr -d '\r' <"$list" | while IFS= read -r name; do
    size=$(stat -c %s "$name" 2>/dev/null || echo 0)
    printf 'S %s 0 bps 0 cps 0 errors 0 8192 %s -1\r\n' "$size" "$name" >>"$log"
  done
elif [ -n "$dir" ]; then
  printf 'R 7 0 bps 0 cps 0 errors 0 8192 %sNEW.ZIP -1\r\n' "$dir" >>"$log"
fi
exit 0
SCRIPT
  chmod 755 "$1/vizave.com"
}

# A drive C: as a sysop's Linux tree has it, the node in C:\OPUS\NODE1.
make_drive() {
  rm -rf "$C"
  mkdir -p "$C/Opus/Node1" "$C/Opus/Files" "$C/Opus/Upload"
  head -c 512 /dev/zero >"$C/Opus/Files/demo.zip"
  printf 'Read me.\r\n' >"$C/Opus/Files/ReadMe.Txt"
  printf 'caps' >"$C/Opus/Files/ALLCAPS.ZIP"
  printf 'earlier\r\n' >"$C/Opus/opus.log"
  engine "$C/Opus/Node1"
}

# run PROGRAM [VARIABLE=VALUE...]: the program with -T1 in the node, with
# only the given drive variables set; sets RC and OUT.
run() {
  local program=$1
  shift
  (cd "$C/Opus/Node1" && env -u ZAPTA_DRIVE_C "$@" timeout 20 \
    "$ZAPTA_BIN/$program" -T1 >"$WORK/out" 2>"$WORK/err" </dev/null)
  RC=$?
  OUT=$(cat "$WORK/out")
}

# control PREFIX LINES: task 1's control file, every line ended by CR LF.
control() {
  local prefix=$1
  shift
  printf '%s\r\n' "$@" >"$C/Opus/Node1/${prefix}01.ctl"
}

# control_as NAME LINES: the same under the name NAME.
control_as() {
  local name=$1
  shift
  printf '%s\r\n' "$@" >"$C/Opus/Node1/$name"
}

head_lines=('Modem 1 960 0 0 960' 'Log C:\OPUS\OPUS.LOG'
  'Uploads C:\OPUS\UPLOAD\' 'Downloads C:\OPUS\FILES\')

for program in zapta8k-g zapta8k; do
  prefix=EZapta word=smb
  [ "$program" == zapta8k ] && prefix=DZapta word=ssb
  node="$C/Opus/Node1"

  # --- a download in DOS paths: POSIX paths in, DOS names out
  make_drive
  control $prefix "${head_lines[@]}" 'Send C:\OPUS\FILES\DEMO.ZIP' \
    'Send c:\opus\files\readme.txt' 'Send C:/Opus/Files/AllCaps.Zip' \
    'Send C:\OPUS\FILES\NEW\..\DEMO.ZIP'
  run $program ZAPTA_DRIVE_C="$C/"
  check "$program download: exit code" 0 "$RC"
  check "$program download: nothing printed" "" "$OUT"
  check_file "$program download: send list" "$node/engine-list" \
    "$C/Opus/Files/demo.zip\r\n$C/Opus/Files/ReadMe.Txt\r\n$C/Opus/Files/ALLCAPS.ZIP\r\n$C/Opus/Files/demo.zip\r\n"
  check "$program download: tail" \
    "p1 s2400 Lxfer01.log $word f @$node/${prefix}01.lst" \
    "$(cat "$node/engine-tail")"
  check_file "$program download: result file" "$node/${prefix}01.log" \
    'Sent C:\\OPUS\\FILES\\DEMO.ZIP 512\r\nSent C:\\OPUS\\FILES\\README.TXT 10\r\nSent C:\\OPUS\\FILES\\ALLCAPS.ZIP 4\r\nSent C:\\OPUS\\FILES\\DEMO.ZIP 512\r\n'
  check "$program download: activity lines" \
    "$(printf 'earlier\r\nDL-Zapta8K C:\\OPUS\\FILES\\DEMO.ZIP (sent)\r\nDL-Zapta8K C:\\OPUS\\FILES\\README.TXT (sent)\r\nDL-Zapta8K C:\\OPUS\\FILES\\ALLCAPS.ZIP (sent)\r\nDL-Zapta8K C:\\OPUS\\FILES\\DEMO.ZIP (sent)\r\n' | od -c)" \
    "$(sed -E 's/^= .* OPUS //' "$C/Opus/opus.log" | od -c)"
  check "$program download: no file in another case" \
    "ALLCAPS.ZIP ReadMe.Txt demo.zip" "$(cd "$C/Opus/Files" && ls | paste -s -d ' ')"

  # --- an upload into a directory given in lower case, with a drive
  # variable without its final slash and a lower-case drive letter
  make_drive
  control $prefix 'Modem 1 960 0 0 960' 'Log c:\opus\opus.log' \
    'Uploads c:\opus\upload\' 'Downloads c:/opus/files/' 'Get c:\opus\upload\'
  run $program ZAPTA_DRIVE_C="$C"
  check "$program upload: exit code" 0 "$RC"
  check "$program upload: tail" \
    "p1 s2400 Lxfer01.log r${word:1} f $C/Opus/Upload/." \
    "$(cat "$node/engine-tail")"
  check_file "$program upload: result file" "$node/${prefix}01.log" \
    'Got C:\\OPUS\\UPLOAD\\NEW.ZIP 7\r\n'
  check "$program upload: activity line" \
    "UL-Zapta8K C:\\OPUS\\UPLOAD\\NEW.ZIP (rec'd)" \
    "$(sed -E 's/^= .* OPUS //; s/\r$//' "$C/Opus/opus.log" | tail -n 1)"

  # --- a mapped drive with a missing directory: the missing components
  # are kept as written, below the last one found case-blind
  make_drive
  control $prefix 'Modem 1 960 0 0 960' 'Log C:\OPUS\OPUS.LOG' \
    'Uploads C:\OPUS\NEWDIR\' 'Downloads C:\OPUS\FILES\' \
    'Send C:\OPUS\NODIR\Sub\X.ZIP' 'Send C:\OPUS\FILES\DEMO.ZIP'
  run $program ZAPTA_DRIVE_C="$C"
  check "$program missing directory: exit code" 0 "$RC"
  check_file "$program missing directory: send list" "$node/engine-list" \
    "$C/Opus/NODIR/Sub/X.ZIP\r\n$C/Opus/Files/demo.zip\r\n"
  check_file "$program missing directory: result file" "$node/${prefix}01.log" \
    'Sent C:\\OPUS\\NODIR\\SUB\\X.ZIP 0\r\nSent C:\\OPUS\\FILES\\DEMO.ZIP 512\r\n'

  # --- drive C: at the root of a deeper map: names under the nested
  # drive D: are written on D:, the rest on C:
  make_drive
  control $prefix 'Modem 1 960 0 0 960' 'Log C:\OPUS\OPUS.LOG' \
    'Uploads D:\UPLOAD\' 'Downloads D:\FILES\' 'Send D:\FILES\DEMO.ZIP' \
    'Send C:\OPUS\FILES\README.TXT'
  run $program ZAPTA_DRIVE_C="$C" ZAPTA_DRIVE_D="$C/Opus"
  check "$program two drives: exit code" 0 "$RC"
  check_file "$program two drives: result file" "$node/${prefix}01.log" \
    'Sent D:\\FILES\\DEMO.ZIP 512\r\nSent D:\\FILES\\README.TXT 10\r\n'

  # --- POSIX paths while a drive is mapped: taken as today, and a name
  # under no mapped root is written back as it is
  make_drive
  mkdir -p "$WORK/elsewhere"
  printf 'x' >"$WORK/elsewhere/plain.txt"
  control $prefix 'Modem 1 960 0 0 960' "Log $C/Opus/opus.log" \
    "Uploads $C/Opus/Upload/" "Downloads $WORK/elsewhere/" \
    "Send $WORK/elsewhere/plain.txt" "Send $C/Opus/Files/demo.zip"
  run $program ZAPTA_DRIVE_C="$C/Opus/Files"
  check "$program POSIX paths: exit code" 0 "$RC"
  check_file "$program POSIX paths: send list" "$node/engine-list" \
    "$WORK/elsewhere/plain.txt\r\n$C/Opus/Files/demo.zip\r\n"
  check_file "$program POSIX paths: result file" "$node/${prefix}01.log" \
    "Sent $WORK/elsewhere/plain.txt 1\r\nSent C:\\\\DEMO.ZIP 512\r\n"

  # --- the work files as an emulator stores a DOS program's: upper case.
  # Each is found case-blind and keeps the name found; a stale result file
  # and send list in upper case are replaced, not left beside new ones.
  make_drive
  upper=${prefix^^}
  control_as ${upper}01.CTL "${head_lines[@]}" 'Send C:\OPUS\FILES\DEMO.ZIP'
  printf 'Sent C:\\OLD.ZIP 1\r\n' >"$node/${upper}01.LOG"
  printf 'C:\\OLD.ZIP\r\n' >"$node/${upper}01.LST"
  printf 'S 1 0 bps 0 cps 0 errors 0 8192 /old -1\r\n' >"$node/XFER01.LOG"
  run $program ZAPTA_DRIVE_C="$C"
  check "$program upper-case work files: exit code" 0 "$RC"
  check "$program upper-case work files: tail" \
    "p1 s2400 LXFER01.LOG $word f @$node/${upper}01.LST" \
    "$(cat "$node/engine-tail")"
  check_file "$program upper-case work files: result file" \
    "$node/${upper}01.LOG" 'Sent C:\\OPUS\\FILES\\DEMO.ZIP 512\r\n'
  check "$program upper-case work files: left in the node" \
    "${upper}01.CTL ${upper}01.LOG engine-list engine-tail vizave.com" \
    "$(cd "$node" && ls | LC_ALL=C sort | paste -s -d ' ')"

  # Lower case, and two control files that differ only in case: the exact
  # name first.
  make_drive
  control ${prefix,,} "${head_lines[@]}" 'Send C:\OPUS\FILES\README.TXT'
  run $program ZAPTA_DRIVE_C="$C"
  check "$program lower-case control file: exit code" 0 "$RC"
  check_file "$program lower-case control file: result file" \
    "$node/${prefix}01.log" 'Sent C:\\OPUS\\FILES\\README.TXT 10\r\n'
  control_as ${upper}01.CTL "${head_lines[@]}" 'Send C:\OPUS\FILES\DEMO.ZIP'
  control $prefix "${head_lines[@]}" 'Send C:\OPUS\FILES\ALLCAPS.ZIP'
  rm -f "$node/${prefix}01.log"
  run $program ZAPTA_DRIVE_C="$C"
  check_file "$program two control files: the exact name's" \
    "$node/${prefix}01.log" 'Sent C:\\OPUS\\FILES\\ALLCAPS.ZIP 4\r\n'

  # With no drive mapped the names are exact, as ever.
  make_drive
  control_as ${upper}01.CTL "${head_lines[@]}" 'Send C:\OPUS\FILES\DEMO.ZIP'
  run $program
  check "$program upper-case control file, no drive: message" \
    "Open : file not found (${prefix}01.ctl)" "$OUT"
  check "$program upper-case control file, no drive: exit code" 1 "$RC"

  # --- paths without a drive letter, from the node C:\OPUS\NODE1 as DOS
  # takes them: inside it, or from its drive's root after a "\"
  make_drive
  control $prefix 'Modem 1 960 0 0 960' 'Log ..\OPUS.LOG' 'Uploads ..\UPLOAD\' \
    'Downloads \OPUS\FILES\' 'Send ..\FILES\DEMO.ZIP' \
    'Send \OPUS\FILES\README.TXT' 'Send vizave.com'
  run $program ZAPTA_DRIVE_C="$C"
  check "$program relative paths: exit code" 0 "$RC"
  check_file "$program relative paths: send list" "$node/engine-list" \
    "$C/Opus/Files/demo.zip\r\n$C/Opus/Files/ReadMe.Txt\r\n$node/vizave.com\r\n"
  check_file "$program relative paths: result file" "$node/${prefix}01.log" \
    "Sent C:\\\\OPUS\\\\FILES\\\\DEMO.ZIP 512\r\nSent C:\\\\OPUS\\\\FILES\\\\README.TXT 10\r\nSent C:\\\\OPUS\\\\NODE1\\\\VIZAVE.COM $(stat -c %s "$node/vizave.com")\r\n"
  check "$program relative paths: activity log" 4 "$(wc -l <"$C/Opus/opus.log")"
  control $prefix 'Modem 1 960 0 0 960' 'Log ..\OPUS.LOG' 'Uploads ..\UPLOAD\' \
    'Downloads \OPUS\FILES\' 'Get ..\UPLOAD\'
  run $program ZAPTA_DRIVE_C="$C"
  check "$program relative upload directory: tail" \
    "p1 s2400 Lxfer01.log r${word:1} f $C/Opus/Upload/." \
    "$(cat "$node/engine-tail")"

  # --- the drive's root named through a symbolic link: a link to the
  # drive, or a path through a linked directory; the node's directory as
  # the system names it (no link in it) still lies on the drive
  make_drive
  rm -rf "$WORK/linked" "$WORK/via"
  ln -s "$C" "$WORK/linked"
  ln -s "$WORK" "$WORK/via"
  for how in "a link to it" "a path through a link"; do
    root=$WORK/linked
    [ "$how" = "a path through a link" ] && root=$WORK/via/c
    control $prefix 'Modem 1 960 0 0 960' 'Log ..\OPUS.LOG' 'Uploads ..\UPLOAD\' \
      'Downloads \OPUS\FILES\' 'Send ..\FILES\DEMO.ZIP'
    rm -f "$node/engine-list"
    run $program ZAPTA_DRIVE_C="$root"
    check "$program root named by $how: exit code" 0 "$RC"
    check "$program root named by $how: message" "" "$OUT"
    check_file "$program root named by $how: send list" "$node/engine-list" \
      "$root/Opus/Files/demo.zip\r\n"
    check_file "$program root named by $how: result file" "$node/${prefix}01.log" \
      "Sent C:\\\\OPUS\\\\FILES\\\\DEMO.ZIP 512\r\n"
  done

  # --- no mapping at all: the DOS paths are file names as they stand,
  # byte for byte as always
  make_drive
  printf 'earlier\r\n' >"$node/C:\\OPUS\\OPUS.LOG"
  control $prefix "${head_lines[@]}" 'Send C:\OPUS\FILES\DEMO.ZIP' \
    'Send c:/opus/files/readme.txt'
  run $program
  check "$program no mapping: exit code" 0 "$RC"
  check_file "$program no mapping: send list" "$node/engine-list" \
    'C:\\OPUS\\FILES\\DEMO.ZIP\r\nc:/opus/files/readme.txt\r\n'
  check_file "$program no mapping: result file" "$node/${prefix}01.log" \
    'Sent C:\\OPUS\\FILES\\DEMO.ZIP 0\r\nSent c:/opus/files/readme.txt 0\r\n'
  check "$program no mapping: activity log in the node" 3 \
    "$(wc -l <"$node/C:\\OPUS\\OPUS.LOG")"
done

# --- paths the driver refuses before the engine runs: message, exit code
# 1, no engine run
n=0
long="C:\\OPUS\\$(printf 'L%.0s' $(seq 170)).ZIP"
# refuse NAME MESSAGE VARIABLE=VALUE LINE...: the control file's LINEs
refuse() {
  local name=$1 message=$2 setting=$3 program prefix
  shift 3
  for program in zapta8k-g zapta8k; do
    prefix=EZapta
    [ "$program" == zapta8k ] && prefix=DZapta
    make_drive
    control $prefix "$@"
    run $program "$setting"
    check "$program $name: message" "$(printf '%s' "$message" | cut -c1-101)" "$OUT"
    check "$program $name: exit code" 1 "$RC"
    check_absent "$program $name: no engine run" "$C/Opus/Node1/engine-tail"
  done
}

m='Modem 1 960 0 0 960'
refuse "Log above the root" 'Log : path outside its drive (C:\..\OPUS.LOG)' \
  ZAPTA_DRIVE_C="$C" "$m" 'Log C:\..\OPUS.LOG'
refuse "Uploads above the root" \
  'Uploads : path outside its drive (C:\OPUS\..\..\UP\)' ZAPTA_DRIVE_C="$C" \
  "$m" 'Log C:\OPUS\OPUS.LOG' 'Uploads C:\OPUS\..\..\UP\'
refuse "Send above the root" \
  'Send : path outside its drive (c:/opus/files/../../../etc/passwd)' \
  ZAPTA_DRIVE_C="$C" "${head_lines[@]}" 'Send C:\OPUS\FILES\DEMO.ZIP' \
  'Send c:/opus/files/../../../etc/passwd'
refuse "Get above the root" 'Get : path outside its drive (C:..)' \
  ZAPTA_DRIVE_C="$C" "${head_lines[@]}" 'Get C:..'
refuse "Log on an unmapped drive" 'Log : drive not mapped (D:\OPUS\OPUS.LOG)' \
  ZAPTA_DRIVE_C="$C" "$m" 'Log D:\OPUS\OPUS.LOG'
refuse "Downloads on an unmapped drive" \
  'Downloads : drive not mapped (e:\files\)' ZAPTA_DRIVE_C="$C" "$m" \
  'Log C:\OPUS\OPUS.LOG' 'Uploads C:\OPUS\UPLOAD\' 'Downloads e:\files\'
refuse "Send on an unmapped drive" 'Send : drive not mapped (A:\DEMO.ZIP)' \
  ZAPTA_DRIVE_D="$C" "${head_lines[@]/C:/D:}" 'Send A:\DEMO.ZIP'
refuse "a relative path above the root" \
  'Send : path outside its drive (..\..\..\etc\passwd)' ZAPTA_DRIVE_C="$C" \
  "${head_lines[@]}" 'Send ..\..\..\etc\passwd'
refuse "a DOS path while the node is on no drive" \
  'Send : drive not mapped (\OPUS\X.ZIP)' ZAPTA_DRIVE_C="$C/Opus/Files" \
  "$m" "Log $C/Opus/opus.log" "Uploads $C/Opus/Upload/" \
  "Downloads $C/Opus/Files/" 'Send \OPUS\X.ZIP'
refuse "a translated path too long" "Send : name too long ($long" \
  ZAPTA_DRIVE_C="$C" "${head_lines[@]}" "Send $long"
refuse "a drive root that is not absolute" \
  'Drive : root not absolute (ZAPTA_DRIVE_C=c)' ZAPTA_DRIVE_C=c \
  "${head_lines[@]}" 'Send C:\OPUS\FILES\DEMO.ZIP'

# --- a node directory whose path does not fit the driver's strings: a
# relative DOS path has no directory to be taken from, and is refused
# rather than taken from a cut one
make_drive
deep="$C/Opus/$(printf 'D%.0s' $(seq 90))/$(printf 'E%.0s' $(seq 90))"
mkdir -p "$deep"
engine "$deep"
printf '%s\r\n' 'Modem 1 960 0 0 960' 'Log C:\OPUS\OPUS.LOG' 'Uploads UPLOAD\' \
  'Downloads C:\OPUS\FILES\' 'Get UPLOAD\' >"$deep/EZapta01.ctl"
(cd "$deep" && ZAPTA_DRIVE_C="$C" timeout 20 "$ZAPTA_BIN/zapta8k-g" -T1 \
  >"$WORK/out" 2>"$WORK/err" </dev/null)
check "deep node: exit code" 1 "$?"
check "deep node: message" 'Uploads : drive not mapped (UPLOAD\)' "$(cat "$WORK/out")"
check_absent "deep node: no engine run" "$deep/engine-tail"

finish
