#!/bin/sh
# transfer_run.sh - one real transfer over a pseudo-terminal pair, either
# through the driver and its engine or with bare lrzsz on the node's end.
#
#   transfer_run.sh MODE ROOT [DRIVER]
#
# MODE is driver-send, bare-send, driver-get or bare-get, or for a small
# request driver-small, engine-small (vizave.com alone, with the arguments
# the driver gives it, kept in node/small.args) and bare-small: the caller's
# side is started in the background, the node's side runs in the
# foreground, and the script returns when the node's side has ended, with
# its exit status. So a timed run is the time the node is busy with the
# request: the whole driver run, or the bare sz or rz. MODE clean, run
# before each timed run, lets the caller's side of the previous run end
# (recording in ROOT/stalls a caller that had to be stopped), records in
# ROOT/failures a run that did not deliver its files whole, throws away
# what is left unread on the line and empties every receiving folder.
# MODE settle only lets the caller's side end, for the checking runs.
#
# ROOT holds the pair's ends line-a (the node's) and line-b (the
# caller's), the node node/ (control files EZapta01.ctl for the send,
# EZapta02.ctl for the receive, the same as DZapta01.ctl and DZapta02.ctl and EZapta03.ctl for the small request,
# files/BIG.BIN, upload/, and small.lst, put back as EZapta03.lst for the
# engine alone), the caller's folders caller-in/ and caller-out/BIG.BIN,
# and bare-in/ for bare rz.
#
# The caller is the same in every mode: lrzsz on pipes that socat relays
# to line-b, so it never loses the closing "OO" that lrzsz can throw away
# on a terminal (the other side would then wait about 30 s). The node's
# bare sz and rz sit on line-a itself. Both sides use ZMODEM with 8 KiB
# blocks, as the engine does for zapta8k-g; with BENCH_PROTO=y both use
# YMODEM with 1 KiB blocks, as the engine does for zapta8k (whose control
# files are DZapta01.ctl and DZapta02.ctl, and DRIVER then names zapta8k).
#
# From the environment, all optional:
#   ZAPTA_BENCH_TRACE=FILE    the node's side runs under strace -f into FILE
#   ZAPTA_BENCH_MEASURE=FILE  the node's side runs under bench/measure.c,
#                             which appends its wall and CPU times to FILE
#   ZAPTA_BENCH_MEASURE_TOOL  that program (built by bench/lib.sh)
#   ZAPTA_BENCH_PACE=CPS      the caller sits behind bench/paced_line.c, a
#                             line passing CPS bytes a second each way
#   ZAPTA_BENCH_PACE_TOOL     that program
#   BENCH_CALLER=vizave       the caller that receives is the engine's own
#                             rmb or rsb instead of lrzsz's rz
#   ZAPTA_BENCH_PEAK=FILE     the node's side runs under /usr/bin/time, which
#                             appends its peak resident memory (KiB) to FILE
#   ZAPTA_BENCH_ENGINE=PATH   the engine run alone, instead of node/vizave.com
#
# More modes, for the engine (ROOT/node/vizave.com) started alone, with the
# arguments the driver would give it: engine-send (the list node/big.lst)
# and engine-get (into node/upload/); batch-engine-get and batch-bare-get,
# a YMODEM batch of the files named in ROOT/batch.names (one a line, in
# caller-out/) sent by the engine's own ssb as the caller, received by the
# engine's rsb or by bare rz, and batch-python-get, the same batch sent by
# ROOT/ymodem_peer.py (on Debian's python3-xmodem) to the engine's rsb; many-send and many-get, the ZMODEM batch of
# every file in ROOT/many/ (the list ROOT/many.lst) sent by the engine to
# rz, or by sz (ROOT/many_sz.sh) to the engine.
set -u
mode=$1
root=$2
driver=${3:-}
limit=${ZAPTA_BENCH_LIMIT:-120}
proto=${BENCH_PROTO:-z}
trace=${ZAPTA_BENCH_TRACE:+strace -f -qq -s 0 -o $ZAPTA_BENCH_TRACE}
measure=${ZAPTA_BENCH_MEASURE:+$ZAPTA_BENCH_MEASURE_TOOL $ZAPTA_BENCH_MEASURE}
peak=${ZAPTA_BENCH_PEAK:+/usr/bin/time -f %M -a -o $ZAPTA_BENCH_PEAK}
engine=${ZAPTA_BENCH_ENGINE:-$root/node/vizave.com}
if [ "$proto" = y ]; then
  node_sz="sz -q -b --ymodem -k"
  node_rz="rz -q -b -u --ymodem"
  caller_sz="sz -q -b --ymodem -k"
  caller_rz="rz -q -b -y -u --ymodem"
  send_word=ssb get_word=rsb
else
  node_sz="sz -q -b --try-8k --start-8k"
  node_rz="rz -q -b"
  caller_sz="sz -q -b --try-8k --start-8k"
  caller_rz="rz -q -b -y"
  send_word=smb get_word=rmb
fi

caller() {  # caller COMMAND FOLDER: the far side, in the background
  if [ -n "${ZAPTA_BENCH_PACE:-}" ]; then
    # shellcheck disable=SC2086 # the command is split into words on purpose
    (cd "$root/$2" && exec timeout $limit "$ZAPTA_BENCH_PACE_TOOL" \
      "$ZAPTA_BENCH_PACE" "$root/line-b" $1 2>/dev/null) &
  else
    (cd "$root/$2" &&
      exec timeout $limit socat -t 0.05 "FILE:$root/line-b,raw,echo=0" \
        "EXEC:$1,pipes" 2>/dev/null) &
  fi
  echo $! >"$root/caller.pid"
}

receive_caller() {
  if [ "${BENCH_CALLER:-lrzsz}" = vizave ]; then
    caller "env ZAPTA_PORT1=- $engine p1 s115200 L$root/caller.log $get_word f $root/caller-in/." caller-in
  else
    caller "$caller_rz" caller-in
  fi
}
send_caller() { caller "$caller_sz BIG.BIN" caller-out; }

# running PID: the process has not ended. An ended caller whose parent
# script is gone waits as a zombie until whoever adopted it reaps it, so
# its state is read rather than kill -0 asked.
running() {
  [ -r "/proc/$1/stat" ] || return 1
  read -r _ _ state _ <"/proc/$1/stat" 2>/dev/null || return 1
  [ "$state" != Z ] && [ "$state" != X ]
}

# Lets the previous caller end: a finished transfer leaves it a moment at
# most; one still there after 2 s is stopped and counted.
settle_caller() {
  [ -f "$root/caller.pid" ] || return 0
  pid=$(cat "$root/caller.pid")
  rm -f "$root/caller.pid"
  for _ in $(seq 200); do
    running "$pid" || return 0
    sleep 0.01
  done
  echo "$pid" >>"$root/stalls"
  kill "$pid" 2>/dev/null
  sleep 0.1
}

near() {  # near FOLDER COMMAND...: the node's side on line-a
  folder=$1
  shift
  (cd "$root/$folder" && exec $measure timeout $limit $peak $trace "$@" <"$root/line-a" \
    >"$root/line-a" 2>/dev/null)
}

alone() {  # alone WORD TARGET: the engine alone on line-a, in node/
  (cd "$root/node" && ZAPTA_PORT1=$root/line-a exec $measure timeout $limit $peak $trace \
    "$engine" p1 s115200 "L$root/engine.log" "$1" f "$2" </dev/null >/dev/null 2>&1)
}

# batch_arrived FOLDER: every file of the YMODEM batch arrived in FOLDER.
batch_arrived() {
  while read -r name; do arrived "$1/$name" "caller-out/$name"; done <"$root/batch.names"
}

# many_arrived FOLDER: FOLDER holds as many files as ROOT/many/, the last
# of them whole.
many_arrived() {
  [ "$(find "$root/$1" -type f | wc -l)" = "$(find "$root/many" -type f | wc -l)" ] ||
    echo "$last: $1 (count)" >>"$root/failures"
  find "$root/$1" -mindepth 1 -delete
}

# arrived FILE ORIGINAL: the last run delivered FILE whole, or the run is
# counted in ROOT/failures.
arrived() {
  cmp -s "$root/$1" "$root/$2" || echo "$last: $1" >>"$root/failures"
}

# Checks what the last run delivered.
check_last() {
  [ -f "$root/last.mode" ] || return 0
  read -r last <"$root/last.mode"
  rm -f "$root/last.mode"
  case $last in
    driver-send | bare-send | engine-send) arrived caller-in/BIG.BIN node/files/BIG.BIN ;;
    driver-get | engine-get) arrived node/upload/BIG.BIN caller-out/BIG.BIN ;;
    batch-engine-get | batch-python-get) batch_arrived node/upload ;;
    batch-bare-get) batch_arrived bare-in ;;
    many-send) many_arrived caller-in ;;
    many-get) many_arrived node/upload ;;
    bare-get) arrived bare-in/BIG.BIN caller-out/BIG.BIN ;;
    driver-small | engine-small | bare-small)
      arrived caller-in/SMALL1.ZIP node/files/SMALL1.ZIP
      arrived caller-in/SMALL2.ZIP node/files/SMALL2.ZIP
      ;;
  esac
}

# Throws away whatever a stopped caller left unread on either end.
drain_line() {
  timeout 0.05 cat <"$root/line-a" >/dev/null 2>&1
  timeout 0.05 cat <"$root/line-b" >/dev/null 2>&1
}

[ "$mode" = clean ] || [ "$mode" = settle ] || echo "$mode" >"$root/last.mode"

case $mode in
  clean)
    settle_caller
    check_last
    drain_line
    find "$root/caller-in" "$root/node/upload" "$root/bare-in" -mindepth 1 -delete
    if [ -f "$root/node/small.lst" ]; then
      cp "$root/node/small.lst" "$root/node/EZapta03.lst"
    fi
    ;;
  settle)
    settle_caller
    ;;
  driver-send)
    receive_caller
    (cd "$root/node" && ZAPTA_PORT1=$root/line-a exec $measure timeout $limit $trace \
      "$driver" -T1 </dev/null >/dev/null 2>&1)
    ;;
  engine-send)
    receive_caller
    alone "$send_word" "@$root/node/big.lst"
    ;;
  engine-get)
    send_caller
    alone "$get_word" "$root/node/upload/."
    ;;
  batch-engine-get | batch-bare-get | batch-python-get)
    if [ "$mode" = batch-python-get ]; then
      caller "/usr/bin/python3 $root/ymodem_peer.py send $(paste -s -d ' ' "$root/batch.names")" caller-out
    else
      caller "env ZAPTA_PORT1=- $engine p1 s115200 L$root/caller.log ssb f @$root/batch.lst" caller-out
    fi
    if [ "$mode" != batch-bare-get ]; then
      alone rsb "$root/node/upload/."
    else
      near bare-in rz -q -b --ymodem
    fi
    ;;
  many-send)
    receive_caller
    alone smb "@$root/many.lst"
    ;;
  many-get)
    caller "sh $root/many_sz.sh" caller-out
    alone rmb "$root/node/upload/."
    ;;
  bare-send)
    receive_caller
    # shellcheck disable=SC2086
    near node/files $node_sz BIG.BIN
    ;;
  driver-get)
    send_caller
    (cd "$root/node" && ZAPTA_PORT1=$root/line-a exec $measure timeout $limit $trace \
      "$driver" -T2 </dev/null >/dev/null 2>&1)
    ;;
  bare-get)
    send_caller
    # shellcheck disable=SC2086
    near bare-in $node_rz
    ;;
  driver-small)
    receive_caller
    (cd "$root/node" && ZAPTA_PORT1=$root/line-a exec $measure timeout $limit $trace \
      "$driver" -T3 </dev/null >/dev/null 2>&1)
    ;;
  engine-small)
    receive_caller
    read -r arguments <"$root/node/small.args"
    # shellcheck disable=SC2086 # one argument per word, as the driver gives them
    (cd "$root/node" && ZAPTA_PORT1=$root/line-a exec $measure timeout $limit $trace \
      ./vizave.com $arguments </dev/null >/dev/null 2>&1)
    ;;
  bare-small)
    receive_caller
    near node/files sz -q -b --try-8k --start-8k SMALL1.ZIP SMALL2.ZIP
    ;;
  *)
    echo "transfer_run.sh: unknown mode $mode" >&2
    exit 2
    ;;
esac
