# fault_permissions.sh - files the driver may not touch, for a user the
# file rules apply to (nobody, switched to with setpriv; root only).
#
# Each case checks the message, the exit code and what is left on disk. The
# unreadable control file's message is checked in foundation.sh; here, that
# nothing at all is written after it.
source "${ZAPTA_TESTS:?}/support/blackbox.sh" || exit 1
deliverable "${1:?the deliverable to test: zapta8k-g or zapta8k}"
export ZAPTA_PORT1=- LC_ALL=C

if [ "$(id -u)" -ne 0 ] || ! id nobody >/dev/null 2>&1; then
  for name in "old result file that cannot be erased" \
    "old transfer log that cannot be erased" "unreadable control file" \
    "read-only activity log" "node directory without write access"; do
    skip "$name" "needs root to switch to nobody"
  done
  finish
  exit
fi

# node NAME ENTRY: a node directory $WORK/NAME owned by nobody, with a
# control file of one entry, an activity log and a stand-in engine that
# leaves a transfer log of one sent file and notes that it ran.
node() {
  local dir="$WORK/$1"
  mkdir -p "$dir"
  printf 'Modem 1 2580 0 0 2580\r\nLog %s/OPUS.LOG\r\nUploads %s/\r\nDownloads %s/\r\n%s\r\n' \
    "$dir" "$dir" "$dir" "$2" >"$dir/${PREFIX}01.ctl"
  : >"$dir/OPUS.LOG"
  cat >"$dir/vizave.com" <<EOF
#!/bin/sh
for a; do case \$a in L*) log=\${a#L} ;; esac; done
: >"$dir/ran"
printf 'S 5 9600 bps 960 cps 0 errors 0 8192 /x/A.ZIP -1\r\n' >"\$log"
EOF
  chmod 755 "$dir/vizave.com"
  chown -R nobody:nogroup "$dir"
}

# run NAME: runs the deliverable with -T1 in $WORK/NAME as nobody; sets OUT, RC and
# LEFT (the names in the directory afterwards, on one line).
run() {
  (cd "$WORK/$1" && setpriv --reuid=nobody --regid=nogroup --clear-groups \
    "$ZAPTA_BIN/$PROGRAM" -T1 </dev/null >"$WORK/out" 2>"$WORK/err")
  RC=$?
  OUT=$(cat "$WORK/out")
  LEFT=$(cd "$WORK/$1" && ls | tr '\n' ' ')
}

# An old result file of root's in a sticky directory that nobody shares:
# it stays, and the engine never runs.
node result "Send /x/A.ZIP"
printf 'old\r\n' >"$WORK/result/${PREFIX}01.log"
chmod 444 "$WORK/result/${PREFIX}01.log"
chown root:root "$WORK/result" && chmod 1777 "$WORK/result"
run result
check "old result file: message" "Erase : access denied (${PREFIX}01.log)" "$OUT"
check "old result file: exit code" 1 "$RC"
check_file "old result file: left as it was" "$WORK/result/${PREFIX}01.log" "old\r\n"
check "old result file: send list left, no engine run" \
  "${PREFIX}01.ctl ${PREFIX}01.log ${PREFIX}01.lst OPUS.LOG vizave.com " "$LEFT"

# The same for an old transfer log, which is erased first.
node translog "Get x"
printf 'S 1 1 bps 1 cps 0 errors 0 1 /old -1\r\n' >"$WORK/translog/xfer01.log"
chown root:root "$WORK/translog" "$WORK/translog/xfer01.log" && chmod 1777 "$WORK/translog"
run translog
check "old transfer log: message" "Erase : access denied (xfer01.log)" "$OUT"
check "old transfer log: exit code" 1 "$RC"
check "old transfer log: nothing written, no engine run" \
  "${PREFIX}01.ctl OPUS.LOG vizave.com xfer01.log " "$LEFT"

# An unreadable control file: nothing is written at all.
node control "Send /x/A.ZIP"
chmod 000 "$WORK/control/${PREFIX}01.ctl"
run control
check "unreadable control file: exit code" 1 "$RC"
check "unreadable control file: nothing written" "${PREFIX}01.ctl OPUS.LOG vizave.com " "$LEFT"

# A read-only activity log: the check before the engine opens it for
# writing, so the run stops there, with the log's name, and no caller is
# served whose transfers could not be logged.
node activity "Send /x/A.ZIP"
chmod 444 "$WORK/activity/OPUS.LOG"
run activity
check "read-only activity log: message" "Open : access denied ($WORK/activity/OPUS.LOG)" "$OUT"
check "read-only activity log: exit code" 1 "$RC"
check_file "read-only activity log: unchanged" "$WORK/activity/OPUS.LOG" ""
check "read-only activity log: no engine run, no result" \
  "${PREFIX}01.ctl ${PREFIX}01.lst OPUS.LOG vizave.com " "$LEFT"

# A node directory nobody cannot write to: the send list cannot be made.
node readonly "Send /x/A.ZIP"
chmod 555 "$WORK/readonly"
run readonly
check "read-only node: message" "Create : access denied (${PREFIX}01.lst)" "$OUT"
check "read-only node: exit code" 1 "$RC"
check "read-only node: no engine run" "${PREFIX}01.ctl OPUS.LOG vizave.com " "$LEFT"

finish
