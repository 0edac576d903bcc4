# control_send_list.sh - the request as the engine receives it: the send
# list the driver wrote and the line rate measured from a pseudo-terminal,
# seen by a stand-in vizave.com that copies both away before the driver
# cleans up. The engine must have run in every case.
source "$ZAPTA_TESTS/support/blackbox.sh"

# A stand-in engine: keeps its command tail and the send list it was given.
engine() {
  cat >"$1/vizave.com" <<'SCRIPT'
#!/bin/sh
printf '%s\n' "$*" >engine-tail
for list in *.lst; do [ -f "$list" ] && cp "$list" engine-list; done
exit 0
SCRIPT
  chmod 755 "$1/vizave.com"
}

# run DIR PROGRAM: runs the program with -T1 in DIR; sets RC.
run() {
  (cd "$1" && timeout 20 "$ZAPTA_BIN/$2" -T1 \
    >"$WORK/out" 2>"$WORK/err" </dev/null)
  RC=$?
}

head=$'Modem 1 4B0 0 0 4B0\r\nLog C:\\OPUS\\OPUS.LOG\r\n'
head+=$'Uploads C:\\OPUS\\UPLOAD\\\r\nDownloads C:\\OPUS\\FILES\\\r\n'

# row NAME ENTRIES EXPECTED: EXPECTED is the send list as a printf format,
# or "-" for no send list.
row() {
  local program dir
  for program in zapta8k-g zapta8k; do
    deliverable "$program"
    next_dir list
    dir=$DIR
    engine "$dir"
    : >"$dir/C:\\OPUS\\OPUS.LOG"  # the Log path, as it stands
    printf '%s' "$head$2" >"$dir/${PREFIX}01.ctl"
    ZAPTA_PORT1=/dev/null run "$dir" "$program"
    check "$program $1: vizave.com ran" ran \
      "$([ -f "$dir/engine-tail" ] && echo ran || echo "did not run")"
    if [ "$3" == - ]; then
      check_absent "$program $1: no send list" "$dir/engine-list"
    else
      check_file "$program $1: send list" "$dir/engine-list" "$3"
    fi
    check_absent "$program $1: send list removed" "$dir/${PREFIX}01.lst"
  done
}

row "two entries" $'Send C:\\A.ZIP\r\nSend C:\\B.TXT\r\n' \
  'C:\\A.ZIP\r\nC:\\B.TXT\r\n'
row "bare LF lines" $'Send C:\\A.ZIP\nSend C:\\B.TXT\nSend C:\\C.TXT\n' \
  'C:\\A.ZIP\r\nC:\\B.TXT\r\nC:\\C.TXT\r\n'
row "no final line end" $'Send C:\\A.ZIP\r\nGet C:\\B.TXT' \
  'C:\\A.ZIP\r\nC:\\B.TXT\r\n'
row "first entry Get" $'Get C:\\OPUS\\UPLOAD\\\r\nSend C:\\A.ZIP\r\n' -

# --- the line rate from a pseudo-terminal programmed at 2400 bps; the
# control file says 1200 (hexadecimal 4B0)
if ! command -v socat >/dev/null; then
  skip "line rate from a pseudo-terminal" "socat is not installed"
else
  socat pty,raw,echo=0,link="$WORK/line" pty,raw,echo=0,link="$WORK/peer" \
    2>/dev/null &
  socat_pid=$!
  timeout 10 bash -c "until [ -e '$WORK/line' ]; do sleep 0.1; done"
  if [ ! -e "$WORK/line" ] || ! stty -F "$WORK/line" 2400 2>/dev/null; then
    skip "line rate from a pseudo-terminal" "no pseudo-terminal here"
  else
    dir="$WORK/rate"
    mkdir "$dir"
    engine "$dir"
    : >"$dir/C:\\OPUS\\OPUS.LOG"
    printf '%s' "${head}Send C:\\A.ZIP" >"$dir/EZapta01.ctl"
    ZAPTA_PORT1="$WORK/line" run "$dir" zapta8k-g
    tail=" $(cat "$dir/engine-tail" 2>/dev/null || echo "(vizave.com did not run)") "
    case "$tail" in
      *" s2400 "*) measured=yes ;;
      *) measured="no: $tail" ;;
    esac
    check "line rate from a pseudo-terminal" yes "$measured"
    check "the pseudo-terminal keeps its speed" 2400 \
      "$(stty -F "$WORK/line" speed)"
  fi
  kill "$socat_pid" 2>/dev/null
  wait "$socat_pid" 2>/dev/null
fi

finish
