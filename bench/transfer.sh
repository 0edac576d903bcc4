#!/usr/bin/env bash
# transfer.sh - benchmark 4: real transfers of random bytes over a socat
# pseudo-terminal pair, through the driver and vizave.com against bare sz
# and rz, both ways, ZMODEM-8K (zapta8k-g) and YMODEM-1K (zapta8k), 20 MB
# and 200 MB; and a small request (two files of 1 KiB) through the driver
# against vizave.com started alone.
#
# Each mode first runs once and is checked: the file that arrived equals
# the one sent, and the driver's result file names it with its size. The
# timed runs (bench/transfer_run.sh) last from the start of the caller's
# side until the node's side has ended. They come in interleaved rounds
# (bench/lib.sh, paired): each round runs the driver and bare lrzsz once,
# in turns as to which goes first, and every ratio is the median of the
# rounds' own ratios. CPU time is getrusage of the node's side (driver,
# engine and lrzsz, or bare lrzsz) by bench/measure.c.
source "$(dirname "$0")/lib.sh"
bench_init transfer
[ "$BENCH_SHORT" = 1 ] || RUNS=${BENCH_RUNS:-20}
[ "$BENCH_SHORT" = 1 ] || WARMUP=${BENCH_WARMUP:-1}
if [ "$BENCH_SHORT" = 1 ]; then
  rounds=1
  sizes=${BENCH_SIZES:-2000000}
else
  rounds=${BENCH_ROUNDS:-12}
  sizes=${BENCH_SIZES:-20000000 200000000}
  # YMODEM needs minutes for 200 MB: each run's own time limit.
  export ZAPTA_BENCH_LIMIT=${ZAPTA_BENCH_LIMIT:-600}
fi

root=$WORK
run="sh $BENCH_DIR/transfer_run.sh"
driver=$ZAPTA_BIN/zapta8k-g
bytes=${sizes%% *}
node=$root/node
mkdir -p "$node/files" "$node/upload" "$root/caller-in" "$root/caller-out" "$root/bare-in"
largest=$(tr ' ' '\n' <<<"$sizes" | sort -n | tail -1)
head -c "$largest" /dev/urandom >"$root/random"
head -c "$bytes" "$root/random" >"$node/files/BIG.BIN"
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
  cp "$node/EZapta0$task.ctl" "$node/DZapta0$task.ctl"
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
  note "checking $1 ($proto)"
  $run clean "$root"
  if ! BENCH_PROTO=$proto $DETACHED $run "$1" "$root" "$drv"; then
    echo "FAIL transfer: $1 ended with a failure" >&2
    exit 1
  fi
  $run settle "$root"
  same_files "$1: the file that arrived" "$node/files/BIG.BIN" "$2"
  if [ -n "${3:-}" ] && ! grep -qxF "$3"$'\r' "$node/${prefix}0${4}.log"; then
    echo "FAIL transfer: $1: the result file lacks \"$3\"" >&2
    exit 1
  fi
}
for proto in z y; do
  [ $proto = z ] && drv=$driver prefix=EZapta || drv=$ZAPTA_BIN/zapta8k prefix=DZapta
  check driver-send "$root/caller-in/BIG.BIN" "Sent $node/files/BIG.BIN $bytes" 1
  check bare-send "$root/caller-in/BIG.BIN"
  check driver-get "$node/upload/BIG.BIN" "Got $node/upload/BIG.BIN $bytes" 2
  check bare-get "$root/bare-in/BIG.BIN"
done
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
small_runs=$RUNS
[ "$BENCH_SHORT" = 1 ] || RUNS=$((RUNS * 2))
hyper transfer-small --prepare "$prepare" "$run driver-small $root $driver" \
  "$run engine-small $root" "$run bare-small $root"
RUNS=$small_runs
$run clean "$root"
note "tracing driver-send"; driver_trace=$(traced_calls driver-send)
note "tracing bare-send"; bare_trace=$(traced_calls bare-send); note "traced"
calls_of() {  # calls_of TRACE KIND NAME: a count from traced_calls, or 0
  awk -v kind="$2" -v name="$3" '$1 == kind && $2 == name { print $3; found = 1 }
    END { if (!found) print 0 }' <<<"$1"
}

# The paired runs: for each protocol and size, interleaved rounds of the
# driver and bare lrzsz, each way.
export ZAPTA_BENCH_MEASURE_TOOL=$TOOLS/measure
for proto in z y; do
  [ $proto = z ] && drv=$driver || drv=$ZAPTA_BIN/zapta8k
  for size in $sizes; do
    head -c "$size" "$root/random" >"$node/files/BIG.BIN"
    cp "$node/files/BIG.BIN" "$root/caller-out/BIG.BIN"
    # YMODEM moves 200 MB in about 150 s a run here: its large size gets
    # fewer rounds (BENCH_ROUNDS_YMODEM_LARGE), or the page would take hours.
    n=$rounds
    if [ $proto = y ] && [ "$size" -ge 100000000 ]; then n=${BENCH_ROUNDS_YMODEM_LARGE:-1}; fi
    for way in send get; do
      paired "t-$proto-$way-$size" "$n" "$prepare" \
        "ZAPTA_BENCH_MEASURE=\$MEASURE BENCH_PROTO=$proto $run driver-$way $root $drv" \
        "ZAPTA_BENCH_MEASURE=\$MEASURE BENCH_PROTO=$proto $run bare-$way $root"
    done
  done
done

# The line's capacity: the caller behind bench/paced_line.c, a line that
# passes 11520 bytes a second each way (115200 bps, 8N1).
cps=11520
if [ "$BENCH_SHORT" = 1 ]; then
  cap_bytes=4000 cap_rounds=1
else
  cap_bytes=${BENCH_CAPACITY_BYTES:-100000} cap_rounds=${BENCH_CAPACITY_ROUNDS:-2}
fi
export ZAPTA_BENCH_PACE_TOOL=$TOOLS/paced_line
head -c "$cap_bytes" "$root/random" >"$node/files/BIG.BIN"
cp "$node/files/BIG.BIN" "$root/caller-out/BIG.BIN"
for proto in z y; do
  [ $proto = z ] && drv=$driver || drv=$ZAPTA_BIN/zapta8k
  for way in send get; do
    paired "c-$proto-$way" "$cap_rounds" "$prepare" \
      "ZAPTA_BENCH_PACE=$cps ZAPTA_BENCH_MEASURE=\$MEASURE BENCH_PROTO=$proto $run driver-$way $root $drv" \
      "ZAPTA_BENCH_PACE=$cps ZAPTA_BENCH_MEASURE=\$MEASURE BENCH_PROTO=$proto $run bare-$way $root"
  done
done
$run clean "$root"
stalls=$(wc -l <"$root/stalls")
# A run of the driver that did not deliver its file whole fails the
# benchmark; one of bare lrzsz (which sits on the terminal itself and can
# lose its own closing bytes) is counted and reported.
bare_failures=$(grep -c '^bare-' "$root/failures" || true)
if grep -v '^bare-' "$root/failures" | grep -q .; then
  echo "FAIL transfer: timed runs that did not deliver their files whole:" >&2
  cat "$root/failures" >&2
  exit 1
fi

# paired_row PROTO WAY SIZE: a row of the paired table, and the figures in
# ratio_PROTO_WAY_SIZE and cpu_PROTO_WAY_SIZE for the goals.
chart_rows=
paired_row() {
  local name=t-$1-$2-$3 mb
  mb=$(awk -v b="$3" 'BEGIN { print b / 1e6 }')
  local drv_s bare_s drv_cpu bare_cpu tp cpu
  drv_s=$(column_median "$name" 0 '$1')
  bare_s=$(column_median "$name" 1 '$1')
  drv_cpu=$(column_median "$name" 0 "(\$2 + \$3) * 1000 / $mb")
  bare_cpu=$(column_median "$name" 1 "(\$2 + \$3) * 1000 / $mb")
  read -r tp tp_min tp_q1 tp_q3 tp_max n <<<"$(round_ratios "$name" 0 1 'b[1] / a[1]')"
  read -r cpu cpu_min _ _ cpu_max _ <<<"$(round_ratios "$name" 0 1 '(a[2] + a[3]) / (b[2] + b[3])')"
  printf -v "ratio_$1_$2_$3" %s "$tp"
  local short_label
  [ "$1" = z ] && short_label="Z" || short_label="Y"
  chart_rows+=$(printf '%s %s %s MB\t%s\t%s' "$short_label" "$2" "$mb" \
    "$(awk -v b="$3" -v s="$drv_s" 'BEGIN { printf "%.2f", b / 1e6 / s }')" \
    "$(awk -v b="$3" -v s="$bare_s" 'BEGIN { printf "%.2f", b / 1e6 / s }')")$'\n'

  printf -v "cpu_$1_$2_$3" %s "$cpu"
  local label
  [ "$1" = z ] && label="ZMODEM-8K" || label="YMODEM-1K"
  [ "$2" = send ] && label="$label send" || label="$label receive"
  printf '| %s | %s | %s | %s | **%s** (%s - %s; %s - %s) | %s | %s | **%s** (%s - %s) | %s |\n' \
    "$label" "$mb MB" "$(awk -v b="$3" -v s="$drv_s" 'BEGIN { printf "%.1f", b / 1e6 / s }')" \
    "$(awk -v b="$3" -v s="$bare_s" 'BEGIN { printf "%.1f", b / 1e6 / s }')" \
    "$tp" "$tp_q1" "$tp_q3" "$tp_min" "$tp_max" \
    "$(fmt "$drv_cpu" 1)" "$(fmt "$bare_cpu" 1)" "$cpu" "$cpu_min" "$cpu_max" "$n"
}

small_ratio=$(quotient "$(median transfer-small 0)" "$(median transfer-small 1)")
small_extra=$(fmt "$(awk -v a="$(median transfer-small 0)" -v b="$(median transfer-small 1)" 'BEGIN { print a - b }')" 1)

{
  echo "## 4. Real transfer"
  echo
  echo "Random bytes over a socat pseudo-terminal pair"
  echo "($(socat -V 2>/dev/null | grep -m1 'socat version' | sed 's/ on .*//'), lrzsz"
  echo "$(sz --version 2>&1 | head -1 | awk '{print $NF}')). The caller is the same in every run: lrzsz on"
  echo "pipes relayed to its end of the pair by socat. On the node's end either"
  echo "the driver runs (zapta8k-g for ZMODEM with 8 KiB blocks, zapta8k for"
  echo "YMODEM with 1 KiB blocks), starting vizave.com, or bare lrzsz sits on"
  echo "the line itself: \`sz -q -b --try-8k --start-8k\` and \`rz -q -b\`, or"
  echo "\`sz -q -b --ymodem -k\` and \`rz -q -b -u --ymodem\`. A run lasts from the"
  echo "start of the caller until the node's side has ended."
  echo
  echo "The runs come in interleaved rounds ($rounds per row unless the table says"
  echo "fewer): each round runs the"
  echo "driver and bare lrzsz once, the one that goes first alternating from"
  echo "round to round. The throughput ratio is bare time / driver time of the"
  echo "same round, and the table gives the median of the rounds' ratios, the"
  echo "middle half of them and the lowest and highest. CPU is the user and"
  echo "system time of the node's whole side (driver, engine and lrzsz; or bare"
  echo "lrzsz) by \`getrusage(RUSAGE_CHILDREN)\` in \`bench/measure.c\`, per MB"
  echo "(10^6 bytes) moved; its ratio is again the median of per-round ratios."
  echo
  echo "| transfer | size | driver MB/s | bare MB/s | throughput ratio (middle half; lowest - highest) | driver CPU ms/MB | bare CPU ms/MB | CPU ratio (lowest - highest) | rounds |"
  echo "|---|---|---|---|---|---|---|---|---|"
  for proto in y z; do
    for way in send get; do
      for size in $sizes; do paired_row $proto $way $size; done
    done
  done
  echo
  echo "Goals: throughput ratio at least 0.97 for YMODEM and 0.98 for ZMODEM,"
  echo "each way; CPU ratio at most 1.2. A caller still busy 2 s after the"
  echo "node's side ended was stopped before the next run: $stalls times. After"
  echo "every timed run the files that arrived were compared with those sent:"
  echo "every run through the driver delivered its file whole; runs of bare"
  echo "lrzsz that did not (in this section or the next): $bare_failures."
  echo
  echo "Reproduce: \`BENCH_ROUNDS=$rounds BENCH_SIZES='$sizes' ZAPTA_BIN=build-bench/bin"
  echo "BENCH_OUT=/tmp/out bash bench/transfer.sh\`; the per-run lines are left in"
  echo "\`build-bench/results/t-<protocol>-<way>-<size>.<0 driver, 1 bare>.tsv\`"
  echo "(wall s, user s, system s, exit code)."
  echo
  echo "System calls of one ZMODEM send of $bytes bytes, untimed, under \`strace -f\`: zapta8k-g"
  echo "$(calls_of "$driver_trace" program zapta8k-g), vizave.com $(calls_of "$driver_trace" program vizave.com), and sz under the engine"
  echo "$(calls_of "$driver_trace" program sz); bare sz $(calls_of "$bare_trace" program sz). The engine's"
  echo "relay: $(calls_of "$driver_trace" engine poll) poll, $(calls_of "$driver_trace" engine read) read, $(calls_of "$driver_trace" engine write) write, $(calls_of "$driver_trace" engine ioctl) ioctl"
  echo "(of them $(calls_of "$driver_trace" engine TIOCMGET) TIOCMGET, which a pseudo-terminal refuses) and"
  echo "$(calls_of "$driver_trace" engine wait4) wait4."
  echo
  if [ -f "$BENCH_DIR/transfer_notes.md" ]; then cat "$BENCH_DIR/transfer_notes.md"; echo; fi
  echo "### The driver around the real engine"
  echo
  echo "A small request (two files of 1 KiB each) to the same caller: the"
  echo "driver against vizave.com started alone with the arguments the driver"
  echo "gives it, which is what the driver costs over a real engine; and bare"
  echo "sz sending the same two files, which is what the engine costs over"
  echo "lrzsz for a request: its fixed cost, which the runs above carry too."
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

for proto in y z; do
  [ $proto = y ] && want=0.97 label=YMODEM-1K || want=0.98 label=ZMODEM-8K
  for way in send get; do
    for size in $sizes; do
      r=ratio_${proto}_${way}_$size c=cpu_${proto}_${way}_$size
      mb=$(awk -v b="$size" 'BEGIN { print b / 1e6 }')
      goal "4. $label $way $mb MB" "throughput ratio >= $want" "${!r}" \
        "$(verdict "$(is "${!r} >= $want")")"
      goal "4. $label $way $mb MB CPU" "CPU per MB ratio <= 1.2" "${!c}" \
        "$(verdict "$(is "${!c} <= 1.2")")"
    done
  done
done
capacity_row() {  # capacity_row PROTO WAY: a row of the capacity table
  local name=c-$1-$2 label drv bare ratio
  [ "$1" = z ] && label="ZMODEM-8K" || label="YMODEM-1K"
  [ "$2" = send ] && label="$label send" || label="$label receive"
  drv=$(column_median "$name" 0 "$cap_bytes / \$1 / $cps")
  bare=$(column_median "$name" 1 "$cap_bytes / \$1 / $cps")
  read -r ratio _ _ _ _ n <<<"$(round_ratios "$name" 0 1 'b[1] / a[1]')"
  printf -v "capacity_$1_$2" %s "$(fmt "$drv" 3)"
  printf '| %s | **%s** | %s | %s | %s |\n' "$label" "$(fmt "$drv" 3)" "$(fmt "$bare" 3)" "$ratio" "$n"
}
{
  echo "## 5. The line's capacity"
  echo
  echo "The same transfers, $cap_bytes bytes, with the caller behind"
  echo "\`bench/paced_line.c\`: a relay in the test bed that passes at most $cps"
  echo "bytes a second each way, as a line of 115200 bps (8N1) does, with no"
  echo "credit for idle time beyond 5 ms of the line's bytes. Capacity used is"
  echo "file bytes per second / $cps, over the whole run (start-up and the"
  echo "protocol's own headers and turn-arounds included); medians of $cap_rounds"
  echo "interleaved rounds."
  echo
  echo "| transfer | driver + vizave.com, share of capacity | bare lrzsz | bare time / driver time (median of rounds) | rounds |"
  echo "|---|---|---|---|---|"
  for proto in z y; do
    for way in send get; do capacity_row $proto $way; done
  done
  echo
  echo "Goal: at least 0.95 of the line's capacity for ZMODEM-8K through the"
  echo "driver. YMODEM waits for an acknowledgement after every 1 KiB block"
  echo "and, receiving, rz waits about 1 s before it acknowledges the end of a"
  echo "file and about 1 s more before it asks for the next: bare lrzsz shows the"
  echo "same."
  echo
  echo "Reproduce: \`BENCH_CAPACITY_ROUNDS=$cap_rounds BENCH_CAPACITY_BYTES=$cap_bytes ZAPTA_BIN=build-bench/bin"
  echo "BENCH_OUT=/tmp/out bash bench/transfer.sh\` (section 4 runs first); rounds in \`c-<protocol>-<way>.<0 driver, 1 bare>.tsv\`."
  echo
} >"$BENCH_OUT/capacity.md"
for way in send get; do
  c=capacity_z_$way
  goal "5. capacity: ZMODEM-8K $way" "at least 0.95 of 11520 bytes/s, through the driver" \
    "${!c}" "$(verdict "$(is "${!c} >= 0.95")")"
done
goal "1. driver overhead, real engine" "driver / vizave.com alone <= 1.2, small request" \
  "$small_ratio" "$(verdict "$(is "$small_ratio <= 1.2")")"

# The chart's data (bench/charts.sh): transfer, MB/s through the driver
# and the engine, MB/s of bare lrzsz, one line a row of the paired table.
printf '%s' "$chart_rows" >"$BENCH_OUT/transfer.dat"
