#!/usr/bin/env bash
# transfer.sh - benchmark 4: real transfers of 20 MB of random bytes over
# a socat pseudo-terminal pair, through zapta8k-g and vizave.com against
# bare sz and rz, in both directions; and a small request (two files of
# 1 KiB) through the driver against vizave.com started alone.
#
# Each mode first runs once and is checked: the file that arrived equals
# the one sent, and the driver's result file names it with its size. The
# timed runs (bench/transfer_run.sh) last from the start of the caller's
# side until the node's side has ended.
source "$(dirname "$0")/lib.sh"
bench_init transfer
[ "$BENCH_SHORT" = 1 ] || RUNS=${BENCH_RUNS:-20}
[ "$BENCH_SHORT" = 1 ] || WARMUP=${BENCH_WARMUP:-1}

root=$WORK
run="sh $BENCH_DIR/transfer_run.sh"
driver=$ZAPTA_BIN/zapta8k-g
bytes=20000000
node=$root/node
mkdir -p "$node/files" "$node/upload" "$root/caller-in" "$root/caller-out" "$root/bare-in"
head -c $bytes /dev/urandom >"$node/files/BIG.BIN"
cp "$node/files/BIG.BIN" "$root/caller-out/BIG.BIN"
head -c 1024 /dev/urandom >"$node/files/SMALL1.ZIP"
head -c 1024 /dev/urandom >"$node/files/SMALL2.ZIP"
: >"$node/OPUS.LOG"

control() {  # control TASK ENTRY...: the control file of task TASK
  local task=$1
  shift
  {
    printf 'Modem 1 2580 0 0 2580\r\nLog %s\r\n' "$node/OPUS.LOG"
    printf 'Uploads %s\r\nDownloads %s\r\n' "$node/upload/" "$node/files/"
    for entry in "$@"; do printf '%s\r\n' "$entry"; done
  } >"$node/EZapta0$task.ctl"
}
control 1 "Send $node/files/BIG.BIN"
control 2 "Get $node/upload/"
control 3 "Send $node/files/SMALL1.ZIP" "Send $node/files/SMALL2.ZIP"

start_line "$root"
CLEANUPS=("$run clean $root" "${CLEANUPS[@]}")

# The arguments the driver gives the engine for the small request, and its
# send list, as the stand-in saw them.
cp "$TOOLS/standin_engine" "$node/vizave.com"
printf 'S 1024 0 bps 0 cps 0 errors 0 8192 x -1\r\n' >"$root/standin.log"
(cd "$node" && ZAPTA_PORT1=$root/line-a ZAPTA_BENCH_LOG=$root/standin.log \
  ZAPTA_BENCH_ARGS=$root/small.args ZAPTA_BENCH_SENDLIST=$node/small.lst \
  $DETACHED "$driver" -T3 </dev/null >/dev/null 2>&1)
tr '\n' ' ' <"$root/small.args" >"$node/small.args"
echo >>"$node/small.args"
cp "$ZAPTA_BIN/vizave.com" "$node/vizave.com"

# check MODE ARRIVED [RESULT_LINE]: one checked run of MODE.
check() {
  note "checking $1"
  $run clean "$root"
  if ! $DETACHED $run "$1" "$root" "$driver"; then
    echo "FAIL transfer: $1 ended with a failure" >&2
    exit 1
  fi
  $run settle "$root"
  same_files "$1: the file that arrived" "$node/files/BIG.BIN" "$2"
  if [ -n "${3:-}" ] && ! grep -qxF "$3"$'\r' "$node/EZapta0${4}.log"; then
    echo "FAIL transfer: $1: the result file lacks \"$3\"" >&2
    exit 1
  fi
}
check driver-send "$root/caller-in/BIG.BIN" "Sent $node/files/BIG.BIN $bytes" 1
check bare-send "$root/caller-in/BIG.BIN"
check driver-get "$node/upload/BIG.BIN" "Got $node/upload/BIG.BIN $bytes" 2
check bare-get "$root/bare-in/BIG.BIN"
for mode in driver-small engine-small bare-small; do
  $run clean "$root"
  $DETACHED $run "$mode" "$root" "$driver" || { echo "FAIL transfer: $mode failed" >&2; exit 1; }
  $run settle "$root"
  same_files "$mode: SMALL2.ZIP" "$node/files/SMALL2.ZIP" "$root/caller-in/SMALL2.ZIP"
done
: >"$root/stalls"
: >"$root/failures"

# traced_calls MODE: one untimed run of MODE with its node's side under
# strace -f; prints "program NAME CALLS" for each program of that side (by
# the name it was started as) and "engine CALL COUNT" for the engine's
# calls by name.
traced_calls() {
  local trace=$root/trace
  $run clean "$root"
  ASAN_OPTIONS=$SANITIZER_TRACED ZAPTA_BENCH_TRACE=$trace $DETACHED \
    $run "$1" "$root" "$driver" >/dev/null 2>&1
  $run clean "$root"
  awk '
    $2 ~ /^execve\(/ { name[$1] = $2; sub(/^execve\("/, "", name[$1]); sub(/".*/, "", name[$1]); sub(/.*\//, "", name[$1]) }
    $2 ~ /^[a-z_0-9]+\(/ {
      call = $2; sub(/\(.*/, "", call)
      count[$1]++; by[$1 " " call]++
      if (call == "ioctl" && $3 ~ /TIOCMGET/) modem[$1]++
    }
    END {
      for (pid in count) total[name[pid]] += count[pid]
      for (program in total) printf "program %s %d\n", program, total[program]
      for (key in by) { split(key, part, " "); if (name[part[1]] == "vizave.com") printf "engine %s %d\n", part[2], by[key] }
      for (pid in modem) if (name[pid] == "vizave.com") printf "engine TIOCMGET %d\n", modem[pid]
    }' "$trace"
  rm -f "$trace"
}

prepare="$run clean $root"
hyper transfer-send --prepare "$prepare" "$run driver-send $root $driver" "$run bare-send $root"
hyper transfer-get --prepare "$prepare" "$run driver-get $root $driver" "$run bare-get $root"
small_runs=$RUNS
[ "$BENCH_SHORT" = 1 ] || RUNS=$((RUNS * 2))
hyper transfer-small --prepare "$prepare" "$run driver-small $root $driver" \
  "$run engine-small $root" "$run bare-small $root"
RUNS=$small_runs
$run clean "$root"
stalls=$(wc -l <"$root/stalls")
note "tracing driver-send"; driver_trace=$(traced_calls driver-send)
note "tracing bare-send"; bare_trace=$(traced_calls bare-send); note "traced"
calls_of() {  # calls_of TRACE KIND NAME: a count from traced_calls, or 0
  awk -v kind="$2" -v name="$3" '$1 == kind && $2 == name { print $3; found = 1 }
    END { if (!found) print 0 }' <<<"$1"
}
if [ -s "$root/failures" ]; then
  echo "FAIL transfer: timed runs that did not deliver their files whole:" >&2
  cat "$root/failures" >&2
  exit 1
fi

# rate MS: megabytes (10^6 bytes) per second.
rate() { awk -v ms="$1" -v b=$bytes 'BEGIN { printf "%.1f", b / 1e6 / (ms / 1000) }'; }

send_driver=$(median transfer-send 0)
send_bare=$(median transfer-send 1)
get_driver=$(median transfer-get 0)
get_bare=$(median transfer-get 1)
send_ratio=$(quotient "$send_bare" "$send_driver")
get_ratio=$(quotient "$get_bare" "$get_driver")
small_ratio=$(quotient "$(median transfer-small 0)" "$(median transfer-small 1)")
small_extra=$(fmt "$(awk -v a="$(median transfer-small 0)" -v b="$(median transfer-small 1)" 'BEGIN { print a - b }')" 1)

{
  echo "## 4. Real transfer"
  echo
  echo "20 MB ($bytes bytes) of random bytes over a socat pseudo-terminal pair"
  echo "($(socat -V 2>/dev/null | grep -m1 'socat version' | sed 's/ on .*//'), lrzsz"
  echo "$(sz --version 2>&1 | head -1 | awk '{print $NF}')), ZMODEM with 8 KiB blocks on both sides. The"
  echo "caller is the same in every run: lrzsz on pipes relayed to its end of"
  echo "the pair by socat. On the node's end either the driver runs, starting"
  echo "vizave.com (which runs sz or rz on pipes and relays them to the line),"
  echo "or bare \`sz -q -b --try-8k --start-8k\` or \`rz -q -b\` sits on the line"
  echo "itself. A run lasts from the start of the caller until the node's side"
  echo "has ended; every mode was first run once and the file that arrived"
  echo "compared with the one sent."
  echo
  echo "$TABLE_HEAD"
  row transfer-send 0 "send: zapta8k-g + vizave.com"
  row transfer-send 1 "send: bare sz"
  row transfer-get 0 "receive: zapta8k-g + vizave.com"
  row transfer-get 1 "receive: bare rz"
  echo
  echo "| direction | driver + engine MB/s | bare lrzsz MB/s | throughput ratio |"
  echo "|---|---|---|---|"
  echo "| send (node to caller) | $(rate "$send_driver") | $(rate "$send_bare") | **$send_ratio** |"
  echo "| receive (caller to node) | $(rate "$get_driver") | $(rate "$get_bare") | **$get_ratio** |"
  echo
  echo "Goal: throughput ratio at least 0.95 both ways. A caller still busy"
  echo "2 s after the node's side ended (the closing \"OO\" lost on a terminal)"
  echo "was stopped before the next run: $stalls times. After every timed run the"
  echo "files that arrived were compared with those sent: all arrived whole."
  echo
  echo "System calls of one 20 MB send, untimed, under \`strace -f\`: zapta8k-g"
  echo "$(calls_of "$driver_trace" program zapta8k-g), vizave.com $(calls_of "$driver_trace" program vizave.com), and sz under the engine"
  echo "$(calls_of "$driver_trace" program sz); bare sz $(calls_of "$bare_trace" program sz). The engine's"
  echo "relay: $(calls_of "$driver_trace" engine poll) poll, $(calls_of "$driver_trace" engine read) read, $(calls_of "$driver_trace" engine write) write, $(calls_of "$driver_trace" engine ioctl) ioctl"
  echo "(of them $(calls_of "$driver_trace" engine TIOCMGET) TIOCMGET, which a pseudo-terminal refuses) and"
  echo "$(calls_of "$driver_trace" engine wait4) wait4."
  echo
  if [ "$(is "$send_ratio < 0.95")" = 1 ]; then
    engine_calls=$(($(calls_of "$driver_trace" program vizave.com) + $(calls_of "$driver_trace" program sz)))
    echo "**Why the send goal is not met.** The driver adds $small_extra ms to a small"
    echo "request (below); the rest is the engine's, and it grows with"
    echo "the bytes moved. On the send side vizave.com runs sz on pipes and relays"
    echo "them to the line: every poll round also asks the line for its modem"
    echo "lines (TIOCMGET, refused by a pseudo-terminal every time) and asks"
    echo "whether sz has ended (wait4), and sz, run with -vv, writes a progress"
    echo "line for every 8 KiB block, which the relay reads and copies. The engine"
    echo "and its sz make $engine_calls system calls for the 20 MB where bare sz makes"
    echo "$(calls_of "$bare_trace" program sz). What was tried: the same caller, line and timed span for"
    echo "both sides, and the counts above to find the cause. The remedy lies in"
    echo "the engine's relay, which is vizave.com's and not the driver's: stop"
    echo "asking for the modem lines once the line has refused them, look for"
    echo "sz's end only once its pipes have closed, and take its messages in"
    echo "fewer, larger reads."
    echo
  fi
  if [ "$(is "$get_ratio < 0.95")" = 1 ]; then
    echo "**Why the receive goal is not met.** The driver adds $small_extra ms to a"
    echo "small request (below); the rest is the engine's relay between rz's"
    echo "pipes and the line, the same poll rounds as on the send side."
    echo
  fi
  echo "### The driver around the real engine"
  echo
  echo "A small request (two files of 1 KiB each) to the same caller: the"
  echo "driver against vizave.com started alone with the arguments the driver"
  echo "gives it, which is what the driver costs over a real engine; and bare"
  echo "sz sending the same two files, which is what the engine costs over"
  echo "lrzsz for a request: its fixed cost, which the 20 MB runs above carry"
  echo "too."
  echo
  echo "$TABLE_HEAD"
  row transfer-small 0 "zapta8k-g + vizave.com"
  row transfer-small 1 "vizave.com alone"
  row transfer-small 2 "bare sz"
  echo
  echo "- driver / engine alone, medians: **$small_ratio** (the driver adds $small_extra ms)."
  echo "- vizave.com alone over bare sz: $(fmt "$(awk -v a="$(median transfer-small 1)" -v b="$(median transfer-small 2)" 'BEGIN { print a - b }')" 1) ms."
  echo
} >"$BENCH_OUT/transfer.md"

goal "4. real transfer: send" "throughput ratio >= 0.95" "$send_ratio" \
  "$(verdict "$(is "$send_ratio >= 0.95")")"
goal "4. real transfer: receive" "throughput ratio >= 0.95" "$get_ratio" \
  "$(verdict "$(is "$get_ratio >= 0.95")")"
goal "1. driver overhead, real engine" "driver / vizave.com alone <= 1.2, small request" \
  "$small_ratio" "$(verdict "$(is "$small_ratio <= 1.2")")"

# The chart's data (bench/charts.sh): direction, MB/s through the driver
# and the engine, MB/s of bare lrzsz.
{
  printf 'send\t%s\t%s\n' "$(rate "$send_driver")" "$(rate "$send_bare")"
  printf 'receive\t%s\t%s\n' "$(rate "$get_driver")" "$(rate "$get_bare")"
} >"$BENCH_OUT/transfer.dat"
