# transfer.bash - an OPUS node, a pseudo-terminal line and a real lrzsz
# caller, for the end-to-end transfer scripts tests/blackbox/transfer_*.sh.
#
# Sourced after support/blackbox.sh; the line and the caller are those of
# support/line.bash. The node $NODE holds a copy of the
# built vizave.com, an activity log that already has one line, files to
# send and the upload directory $UP; the driver runs there with port 1 =
# $WORK/a at 38400 bps, the caller's lrzsz runs in $FAR on $WORK/b. What
# the programs print goes to $WORK/out. Every wait is bounded by `timeout`.

ZAPTA_BIN=$(cd "$ZAPTA_BIN" && pwd)
NODE="$WORK/bbs/node1"
UP="$NODE/upload"
FAR="$WORK/caller"
OUT="$WORK/out"
LINE_RATE=38400
# The activity log's line from before the run: it must stay first.
EARLIER_ACTIVITY="earlier activity of this node"
LINE_OUT=$OUT
DRIVER_PID=
source "$ZAPTA_TESTS/support/line.bash"
source "$ZAPTA_TESTS/support/node.bash"

# On the way out, whatever this script started and is still running.
transfer_cleanup() {
  local pid
  for pid in "$SOCAT_PID" "$FAR_PID" "$DRIVER_PID"; do
    [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  done
  rm -rf "$WORK"
}
trap transfer_cleanup EXIT

# use_deliverable PROGRAM: the deliverable (PROGRAM, PREFIX) and FAR_OPTS,
# the caller's lrzsz options for its protocol.
use_deliverable() {
  deliverable "$1"
  case $PROGRAM in
    zapta8k-g) FAR_OPTS=(-b -q) ;;
    zapta8k) FAR_OPTS=(--ymodem -b -q) ;;
  esac
}

# fresh_node: a fresh node (support/node.bash) holding vizave.com and an
# activity log with one earlier line, and fresh caller and output
# directories.
fresh_node() {
  rm -rf "$WORK/bbs" "$FAR" "$OUT"
  make_node "$NODE"
  mkdir -p "$FAR" "$OUT"
  cp "$ZAPTA_BIN/vizave.com" "$NODE/"
  printf '%s\r\n' "$EARLIER_ACTIVITY" >"$NODE/OPUS.LOG"
}

# node_control MODEM ENTRY...: task 1's control file in the node; MODEM
# is the five hexadecimal values, each ENTRY a line such as
# "Send /x/a.zip".
node_control() {
  local modem=$1
  shift
  write_control "$NODE/${PREFIX}01.ctl" "$modem" "$NODE/OPUS.LOG" "$UP/" "$@"
}

# The Modem values: the link rate the same as the line's (38400 = 9600
# hexadecimal), or lower (9600 = 2580), which makes the driver ask the
# engine to watch the carrier.
SAME_RATE="1 9600 0 0 9600"
SLOWER_LINK="1 9600 0 0 2580"

# driver: runs the deliverable for task 1 in the node as OPUS does; sets RC.
driver() {
  (cd "$NODE" && ZAPTA_PORT1="$WORK/a" timeout 60 "$ZAPTA_BIN/$PROGRAM" -T1 \
    </dev/null >"$OUT/driver.out" 2>"$OUT/driver.err")
  RC=$?
}

# driver_bg: the same in the background; sets DRIVER_PID.
driver_bg() {
  (cd "$NODE" && ZAPTA_PORT1="$WORK/a" exec timeout 60 \
    "$ZAPTA_BIN/$PROGRAM" -T1 </dev/null >"$OUT/driver.out" \
    2>"$OUT/driver.err") &
  DRIVER_PID=$!
}

# check_driver_output NAME: the driver printed nothing on stdout (where a
# failure would be), and neither it nor the engine reported a sanitizer
# fault on stderr (the engine's exit code does not reach the driver's
# once a transfer log was left).
check_driver_output() {
  check "$1 nothing on stdout" "" "$(cat "$OUT/driver.out")"
  check "$1 no sanitizer report" "" "$(LC_ALL=C grep -a -o -E \
    'AddressSanitizer|LeakSanitizer|runtime error:' "$OUT/driver.err")"
}

# transfer FARDIR COMMAND...: one transfer through the driver: the line
# made, the caller's COMMAND started in FARDIR (line.bash's far), the
# driver run to its end, the caller waited for and the line taken down;
# sets RC and FAR_RC.
transfer() {
  start_line
  far "$@"
  driver
  wait_far
  stop_line
}

# check_transfer_ok NAME: the driver ended with 0, printed nothing and
# reported no sanitizer fault, and the caller ended with 0.
check_transfer_ok() {
  check "$1 exit" 0 "$RC"
  check_driver_output "$1"
  check "$1 far caller" 0 "$FAR_RC"
}

# activity: the activity log with every line's date and time replaced by
# "DD Mon HH:MM:SS" (only where they have their layout), CR LF kept.
activity() {
  LC_ALL=C sed -E 's/^= [0-3][0-9] (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-2][0-9]:[0-5][0-9]:[0-5][0-9] OPUS /= DD Mon HH:MM:SS OPUS /' \
    "$NODE/OPUS.LOG"
}

# lines VAR LINE...: sets VAR to the LINEs, each ended by CR LF.
lines() {
  local var=$1
  shift
  printf -v "$var" '%s\r\n' "$@"
}

# act TAG NAME STATUS: one masked activity line without its line end; TAG
# is DL or UL, STATUS such as "(sent)".
act() {
  printf '= DD Mon HH:MM:SS OPUS %s-Zapta8K %s %s' "$1" "$2" "$3"
}

# check_bytes NAME EXPECTED FILE: FILE holds exactly the bytes EXPECTED.
check_bytes() {
  local actual="(no file)"
  [ -e "$3" ] && actual=$(od -An -c <"$3")
  check "$1" "$(printf '%s' "$2" | od -An -c)" "$actual"
}

# names DIR [EXCLUDED...]: the names in DIR but the EXCLUDED ones, sorted,
# joined by blanks; control characters shown as ^X.
names() {
  local dir=$1 name
  shift
  local excluded=(-e ./)
  for name in "$@"; do excluded+=(-e "$name"); done
  (cd "$dir" && LC_ALL=C find . -mindepth 1 -maxdepth 1 -printf '%f\n' |
    LC_ALL=C grep -v -x -F "${excluded[@]}" | LC_ALL=C sort | cat -v |
    paste -s -d ' ')
}

# node_listing: what the node directory holds besides files/ and upload/.
node_listing() {
  names "$NODE" files upload
}

# far_lrzsz: the process id of the caller's lrzsz, once it has started.
far_lrzsz() {
  timeout 10 bash -c "until [ -s '$OUT/far.pid' ]; do sleep 0.01; done"
  cat "$OUT/far.pid"
}

