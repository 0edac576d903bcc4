# closed_handles.sh - the driver and vizave.com started with standard
# input, output or error closed.
#
# A closed standard handle is opened on /dev/null before anything else, so
# no work file takes its number: a failure message, a break report or an
# engine complaint never lands in the control file, the result file or
# the transfer log.
source "${ZAPTA_TESTS:?}/blackbox/road_common.sh" || exit 1
export ZAPTA_PORT1=/dev/null LC_ALL=C

# run_closed DIR HANDLE PROGRAM ARGS...: runs PROGRAM in DIR with HANDLE
# (0, 1 or 2) closed and the other two on files; sets RC.
run_closed() {
  local dir=$1 handle=$2
  shift 2
  fresh_record
  case $handle in
    0) (cd "$dir" && timeout 60 "$@" >"$WORK/out" 2>"$WORK/err" <&-) ;;
    1) (cd "$dir" && timeout 60 "$@" 2>"$WORK/err" </dev/null >&-) ;;
    2) (cd "$dir" && timeout 60 "$@" >"$WORK/out" </dev/null 2>&-) ;;
  esac
  RC=$?
}

for handle in 0 1 2; do
  # A control file without its Log keyword: the failure message must not
  # be appended to the control file.
  new_request "no log $handle"
  printf 'Modem 1 960 0 0 960\r\nSend %s\r\n' "$opus/files/demo.zip" >"$opus/EZapta01.ctl"
  cp "$opus/EZapta01.ctl" "$WORK/control"
  run_closed "$opus" "$handle" "$ZAPTA_BIN/zapta8k-g" -T1
  check "fd $handle closed, no Log: exit code" 1 "$RC"
  check "fd $handle closed, no Log: control file untouched" \
    "$(od -An -c <"$WORK/control")" "$(od -An -c <"$opus/EZapta01.ctl")"

  # A missing activity log: the failure message must not be written into
  # a work file; the run stops before the engine, with no result file.
  new_request "missing activity log $handle"
  rm "$opus/OPUS.LOG"
  ENGINE_LOG="$WORK/log" run_closed "$opus" "$handle" "$ZAPTA_BIN/zapta8k-g" -T1
  check "fd $handle closed, missing activity log: exit code" 1 "$RC"
  check_absent "fd $handle closed, missing activity log: no result file" \
    "$opus/EZapta01.log"
  check_file "fd $handle closed, missing activity log: send list" \
    "$opus/EZapta01.lst" "$opus/files/demo.zip\r\n"

  # vizave.com with a send list it cannot open: its complaint must not be
  # written into the transfer log.
  mkdir -p "$WORK/engine$handle"
  run_closed "$WORK/engine$handle" "$handle" "$ZAPTA_BIN/vizave.com" \
    p1 s300 Lxfer01.log smb f @missing.lst
  check "fd $handle closed, vizave.com without its list: exit code" 1 "$RC"
  check_file "fd $handle closed, vizave.com without its list: empty transfer log" \
    "$WORK/engine$handle/xfer01.log" ""
done

# A break while the driver waits on its control file (a pipe nobody
# writes) with standard error closed: the report must not go into the
# control file. This shell holds the pipe open too, so what the driver
# wrote into it can be read back after the driver has ended.
new_request "break"
rm "$opus/EZapta01.ctl"
mkfifo "$opus/EZapta01.ctl"
exec 3<>"$opus/EZapta01.ctl"
fresh_record
(cd "$opus" && exec timeout -s KILL 20 "$ZAPTA_BIN/zapta8k-g" -T1 \
  >"$WORK/out" </dev/null 2>&-) &
runner=$!
driver=
wait_for pgrep -P "$runner" >/dev/null && driver=$(pgrep -P "$runner")
if [ -n "$driver" ] && wait_for has_open "$driver" "$opus/EZapta01.ctl"; then
  kill -s INT "$driver"
  wait "$runner"
  check "fd 2 closed, break: exit code" 1 "$?"
  check "fd 2 closed, break: no report in the control file" "" \
    "$(timeout 1 dd bs=4096 count=1 iflag=nonblock <&3 2>/dev/null)"
else
  kill "$runner" 2>/dev/null
  check "fd 2 closed, break: waiting on the control file" waiting "not waiting"
fi
exec 3>&-

finish
