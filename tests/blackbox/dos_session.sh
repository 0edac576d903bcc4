# dos_session.sh - the stand-in for dosemu2 (support/dos_session.py) keeps
# the emulator's rules as they were measured, seen through a probe program
# that reports what it was given; and the guide, docs/dos-emulator.md,
# quotes each of its example files (docs/examples/) whole, so the files
# the tests run are the ones a sysop reads.
source "$ZAPTA_TESTS/support/blackbox.sh"
command -v python3 >/dev/null || {
  skip "$(basename "$0")" "python3 is not installed"
  finish
  exit
}
SESSION="$ZAPTA_TESTS/support/dos_session.py"
GUIDE="$ZAPTA_TESTS/../docs/dos-emulator.md"
EXAMPLES="$ZAPTA_TESTS/../docs/examples"
root=()
[ "$(id -u)" -eq 0 ] && root=(--root-ok)

# The probe: its arguments, directory, environment and standard input,
# then the exit code its first argument names.
mkdir -p "$WORK/bin" "$WORK/start" "$WORK/c/node"
cat >"$WORK/bin/probe" <<'PROBE'
#!/bin/sh
for a in "$@"; do printf '[%s]' "$a"; done
printf '\ncwd %s\nenv %s\n' "$PWD" "$(env | cut -d= -f1 | grep -v '^PWD$' | sort | paste -s -d ' ')"
if [ -t 0 ]; then echo "stdin terminal"; else echo "stdin no terminal"; fi
case $1 in
  kill) kill -KILL $$ ;;
  exit=*) exit "${1#exit=}" ;;
esac
PROBE
chmod 755 "$WORK/bin/probe"
cp "$WORK/bin/probe" "$WORK/bin/probe-g"
printf '$_unix_exec = "%s %s"\n$_lredir_paths = "%s"\n' \
  "$WORK/bin/probe-g" "$WORK/bin/probe" "$WORK/c" >"$WORK/dosemurc"

# session LINE...: a batch file of these lines run in the stand-in;
# sets RC and SCREEN (CR dropped).
session() {
  printf '%s\r\n' "$@" >"$WORK/c/node/TEST.BAT"
  (cd / && env -u VISIBLE VISIBLE=1 timeout 20 python3 "$SESSION" \
    --dosemurc "$WORK/dosemurc" --start-dir "$WORK/start" "${root[@]}" \
    "$WORK/c/node/TEST.BAT" -T7 </dev/null >"$WORK/screen" 2>&1)
  RC=$?
  SCREEN=$(tr -d '\r' <"$WORK/screen")
}

# --- how unix starts a program: the words, the directory, the
# environment, the terminal; the exit code mapped to 0 or 192.
session "unix $WORK/bin/probe-g exit=0 -T1 \"C:\\OPUS\\A B.ZIP\" Mixed\"Case\"  two"
check "unix: words split at blanks, quotes group and go" \
  '[exit=0][-T1][C:\OPUS\A B.ZIP][MixedCase][two]' "$(sed -n 1p <<<"$SCREEN")"
check "unix: runs in the start directory" "cwd $WORK/start" "$(sed -n 2p <<<"$SCREEN")"
check "unix: environment of PATH and HOME only" "env HOME PATH" "$(sed -n 3p <<<"$SCREEN")"
check "unix: standard input a terminal" "stdin terminal" "$(sed -n 4p <<<"$SCREEN")"
check "unix: exit 0 is errorlevel 0" 0 "$RC"
for code in 1 2 7 100 255 kill; do
  case $code in kill) word=kill ;; *) word=exit=$code ;; esac
  session "unix $WORK/bin/probe-g $word"
  check "unix: $word is errorlevel 192" 192 "$RC"
done
session "unix $WORK/bin/probe-g exit=0 %1"
check "unix: %1 carries the batch file's option" "[exit=0][-T7]" "$(sed -n 1p <<<"$SCREEN")"

# --- the allowed list: only the first place a name occurs counts.
session "unix $WORK/bin/probe-g exit=0"
check "allowed list: probe-g runs" 0 "$RC"
session "unix $WORK/bin/probe exit=0"
check "allowed list: probe, listed after probe-g, is refused" 1 "$RC"
check "allowed list: the refusal" "unix: execution of $WORK/bin/probe is not allowed" "$SCREEN"
session "unix $WORK/bin/prob exit=0"
check "allowed list: a name's start is not the name" 1 "$RC"
if [ "$(id -u)" -eq 0 ]; then
  root=()
  session "unix $WORK/bin/probe-g exit=0"
  check "root: unix refused" "1 unix: not allowed under root login" "$RC $SCREEN"
  root=(--root-ok)
fi

# --- DOS's files: echo writes the text with its blank, then CR LF;
# names keep the case written and are found case-blind.
session "lredir C: $WORK/c"
check "lredir: C: is taken" "lredir: C: is already redirected" "$(sed -n 1p <<<"$SCREEN")"
session "lredir -f C: $WORK/c" 'cd \NODE' 'echo Modem 1 9600 0 0 9600 > EZAPTA01.CTL' \
  'echo Send C:\X.ZIP >> ezapta01.ctl' 'echo Log C:\L.LOG>>EZapta01.Ctl' \
  'echo Mixed > EZapta02.ctl' 'if exist ezapta01.CTL type EZAPTA01.CTL'
check_file "echo: a blank before CR LF" "$WORK/c/node/EZAPTA01.CTL" \
  'Modem 1 9600 0 0 9600 \r\nSend C:\\X.ZIP \r\nLog C:\\L.LOG\r\n'
check "echo: names as written" "EZAPTA01.CTL EZapta02.ctl TEST.BAT" \
  "$(cd "$WORK/c/node" && ls | paste -s -d ' ')"
check "echo: mode 0640" 640 "$(stat -c %a "$WORK/c/node/EZAPTA01.CTL")"
check "type: found case-blind" "Modem 1 9600 0 0 9600 ." "$(sed -n 1p <<<"$SCREEN")."
session "lredir -f C: /tmp"
check "lredir: only \$_lredir_paths" "lredir: /tmp is not in \$_lredir_paths" "$SCREEN"
session "copy A B"
check "a command the stand-in cannot do stops it" "250 dos_session: cannot stand in for: copy A B" \
  "$RC $SCREEN"

# --- the guide quotes every example file whole: after the line
# "<!-- docs/examples/NAME -->", an indented block of its lines.
for file in "$EXAMPLES"/*; do
  name=${file##*/}
  quoted=$(awk -v mark="<!-- docs/examples/$name -->" '
    $0 == mark { on = 1; next }
    on && /^    / { sub(/^    /, ""); print; seen = 1; next }
    on && /^$/ && !seen { next }
    on && seen { exit }' "$GUIDE")
  check "the guide quotes docs/examples/$name" "$(tr -d '\r' <"$file")" "$quoted"
done
check "examples to quote" yes "$(ls "$EXAMPLES" | wc -l | awk '$1 >= 5 { print "yes" }')"

finish
