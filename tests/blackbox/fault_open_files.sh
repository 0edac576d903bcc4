# fault_open_files.sh - too many open files: a low limit on descriptors.
#
# With standard input, output and error open, a limit of N leaves N - 3
# descriptors for the driver. The driver holds at most three files at once
# (the result file, the transfer log and the activity log), so each limit
# of 4 and 5 meets the open that goes past it: the message names that file,
# the exit code is 1 and what was written before stays. (At 3 the system's
# loader cannot open the program's libraries.) The driver runs without a
# controlling terminal, so the banner takes no descriptor.
source "${ZAPTA_TESTS:?}/support/blackbox.sh" || exit 1
deliverable "${1:?the deliverable to test: zapta8k-g or zapta8k}"
export ZAPTA_PORT1=- LC_ALL=C

# The stand-in engine raises its own soft limit before it writes its log,
# as an engine that needs more files would; the driver's limit is lowered
# for the soft limit alone, so that it can.
engine="$WORK/engine.sh"
cat >"$engine" <<'EOF'
#!/bin/bash
ulimit -Sn 64
for a; do case $a in L*) log=${a#L} ;; esac; done
printf 'S 5 9600 bps 960 cps 0 errors 0 8192 /x/A.ZIP -1\r\n' >"$log"
EOF
chmod +x "$engine"

# Rows: limit | entry | message ("@" is the node directory, "#" the
# deliverable's prefix) | exit code |
# result file ("-" for none) | names left in the node directory.
while IFS='|' read -r limit entry message rc result left; do
  dir="$WORK/n$limit-${entry%% *}"
  mkdir -p "$dir" "$dir.run"
  printf 'Modem 1 2580 0 0 2580\r\nLog %s/OPUS.LOG\r\nUploads %s/\r\nDownloads %s/\r\n%s\r\n' \
    "$dir" "$dir" "$dir" "$entry" >"$dir/${PREFIX}01.ctl"
  : >"$dir/OPUS.LOG"
  ln -s "$engine" "$dir/vizave.com"
  # Descriptors the test itself inherited (ctest leaves some open) are
  # closed first, so that only the three standard ones count.
  (cd "$dir" && exec setsid bash -c '
    exec </dev/null >"$1/out" 2>"$1/err"
    for fd in /proc/$$/fd/*; do
      fd=${fd##*/}
      [ "$fd" -gt 2 ] && eval "exec $fd>&-"
    done
    ulimit -Sn "$2"
    exec "$3" -T1' limit "$dir.run" "$limit" "$ZAPTA_BIN/$PROGRAM")
  got_rc=$?
  name="limit $limit, $entry"
  message=${message//@/$dir}
  check "$name: message" "${message//\#/$PREFIX}" "$(cat "$dir.run/out")"
  check "$name: exit code" "$rc" "$got_rc"
  if [ "$result" = - ]; then
    check_absent "$name: no result file" "$dir/${PREFIX}01.log"
  else
    check_file "$name: result file" "$dir/${PREFIX}01.log" "$result"
  fi
  check "$name: files left" "${left//\#/$PREFIX}" "$(cd "$dir" && ls | tr '\n' ' ')"
done <<'ROWS'
4|Send /x/A.ZIP|Create : too many open files (#01.lst)|1|-|#01.ctl OPUS.LOG vizave.com 
4|Get x|Open : too many open files (xfer01.log)|1||#01.ctl #01.log OPUS.LOG vizave.com xfer01.log 
5|Send /x/A.ZIP|Open : too many open files (@/OPUS.LOG)|1|Sent /x/A.ZIP 5\r\n|#01.ctl #01.log #01.lst OPUS.LOG vizave.com xfer01.log 
6|Send /x/A.ZIP||0|Sent /x/A.ZIP 5\r\n|#01.ctl #01.log OPUS.LOG vizave.com 
ROWS

finish
