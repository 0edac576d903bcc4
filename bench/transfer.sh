#!/usr/bin/env bash
# transfer.sh - benchmark 4: real transfers of random bytes over a socat
# pseudo-terminal pair, both ways, ZMODEM-8K and YMODEM-1K: vizave.com
# started alone (it speaks both protocols itself, no lrzsz on the node's
# side), the driver around it (zapta8k-g, zapta8k) and bare sz or rz on the
# node's end, in the same rounds; ZMODEM 2, 20 and 200 MB, YMODEM 2 and
# 20 MB; a small request (two files of 1 KiB) through the driver against
# vizave.com started alone; and benchmark 5, the same transfers over a
# line paced to 115200 bps each way.
#
# Each mode first runs once and is checked: the file that arrived equals
# the one sent, and the driver's result file names it with its size. The
# timed runs (bench/transfer_run.sh) last from the start of the caller's
# side until the node's side has ended. They come in interleaved rounds
# (bench/lib.sh, paired): each round runs the driver and bare lrzsz once,
# in turns as to which goes first, and every ratio is the median of the
# rounds' own ratios. CPU time is getrusage of the node's side (the engine,
# the driver and its engine, or bare lrzsz) by bench/measure.c.
source "$(dirname "$0")/lib.sh"
bench_init transfer
[ "$BENCH_SHORT" = 1 ] || RUNS=${BENCH_RUNS:-20}
[ "$BENCH_SHORT" = 1 ] || WARMUP=${BENCH_WARMUP:-1}
if [ "$BENCH_SHORT" = 1 ]; then
  rounds=1 rounds_large=1
  sizes=${BENCH_SIZES:-2000000}
  y_sizes=${BENCH_SIZES_YMODEM:-2000000}
else
  rounds=${BENCH_ROUNDS:-6}
  # The largest size (and YMODEM's 20 MB, 10 s a run) get fewer rounds.
  rounds_large=${BENCH_ROUNDS_LARGE:-3}
  sizes=${BENCH_SIZES:-2000000 20000000 200000000}
  y_sizes=${BENCH_SIZES_YMODEM:-2000000 20000000}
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
echo "$node/files/BIG.BIN" >"$node/big.lst"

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
  check engine-send "$root/caller-in/BIG.BIN"
  check engine-get "$node/upload/BIG.BIN"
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

prepare="$run clean $root"
small_runs=$RUNS
[ "$BENCH_SHORT" = 1 ] || RUNS=$((RUNS * 2))
hyper transfer-small --prepare "$prepare" "$run driver-small $root $driver" \
  "$run engine-small $root" "$run bare-small $root"
RUNS=$small_runs
$run clean "$root"

# The paired runs: for each protocol and size, interleaved rounds of the
# engine alone (0), the driver and its engine (1) and bare lrzsz (2), each
# way.
export ZAPTA_BENCH_MEASURE_TOOL=$TOOLS/measure
sizes_of() { if [ "$1" = z ]; then echo "$sizes"; else echo "$y_sizes"; fi; }
rounds_of() {  # rounds_of PROTO SIZE
  local largest_of
  largest_of=$(tr ' ' '\n' <<<"$(sizes_of "$1")" | sort -n | tail -1)
  if [ "$2" = "$largest_of" ] && [ "$2" -gt 2000000 ]; then echo "$rounds_large"; else echo "$rounds"; fi
}
for proto in z y; do
  [ $proto = z ] && drv=$driver || drv=$ZAPTA_BIN/zapta8k
  for size in $(sizes_of $proto); do
    # The last run is checked against the file it moved before that changes.
    $run clean "$root"
    head -c "$size" "$root/random" >"$node/files/BIG.BIN"
    cp "$node/files/BIG.BIN" "$root/caller-out/BIG.BIN"
    for way in send get; do
      paired "t-$proto-$way-$size" "$(rounds_of $proto "$size")" "$prepare" \
        "ZAPTA_BENCH_MEASURE=\$MEASURE BENCH_PROTO=$proto $run engine-$way $root" \
        "ZAPTA_BENCH_MEASURE=\$MEASURE BENCH_PROTO=$proto $run driver-$way $root $drv" \
        "ZAPTA_BENCH_MEASURE=\$MEASURE BENCH_PROTO=$proto $run bare-$way $root"
    done
  done
done

# The line's capacity: the caller behind bench/paced_line.c, a line that
# passes 11520 bytes a second each way (115200 bps, 8N1). The engine alone
# and bare lrzsz, about 25 s a run. The YMODEM bound comes from
# bench/pingpong.c: 1029-byte blocks, each answered by 1 byte, over the
# same paced relay.
cps=11520
if [ "$BENCH_SHORT" = 1 ]; then
  cap_bytes=4000 cap_rounds=1 ping_count=3
else
  cap_bytes=${BENCH_CAPACITY_BYTES:-290000} cap_rounds=${BENCH_CAPACITY_ROUNDS:-2} ping_count=40
fi
export ZAPTA_BENCH_PACE_TOOL=$TOOLS/paced_line
$run clean "$root"
head -c "$cap_bytes" "$root/random" >"$node/files/BIG.BIN"
cp "$node/files/BIG.BIN" "$root/caller-out/BIG.BIN"
for proto in z y; do
  for way in send get; do
    paired "c-$proto-$way" "$cap_rounds" "$prepare" \
      "ZAPTA_BENCH_PACE=$cps ZAPTA_BENCH_MEASURE=\$MEASURE BENCH_PROTO=$proto $run engine-$way $root" \
      "ZAPTA_BENCH_PACE=$cps ZAPTA_BENCH_MEASURE=\$MEASURE BENCH_PROTO=$proto $run bare-$way $root"
  done
done
$run clean "$root"
note "round trip of a 1029-byte block on the paced line"
# (the peer is stopped after: it would read the next caller's bytes)
timeout 60 "$TOOLS/paced_line" "$cps" "$root/line-b" "$TOOLS/pingpong" peer 1029 \
  >/dev/null 2>&1 &
peer=$!
sleep 0.1
exchange=$(timeout 60 "$TOOLS/pingpong" node "$root/line-a" "$ping_count" 1029)
kill "$peer" 2>/dev/null || true
wait "$peer" 2>/dev/null || true
$run clean "$root"
stalls=$(wc -l <"$root/stalls")
# A run of the engine or the driver that did not deliver its file whole
# fails the benchmark; one of bare lrzsz (which sits on the terminal itself
# and can lose its own closing bytes) is counted and reported.
bare_failures=$(grep -c '^bare-' "$root/failures" || true)
if grep -v '^bare-' "$root/failures" | grep -q .; then
  echo "FAIL transfer: timed runs that did not deliver their files whole:" >&2
  cat "$root/failures" >&2
  exit 1
fi

# paired_row PROTO WAY SIZE: a row of the paired table, and the figures in
# ratio_PROTO_WAY_SIZE and cpu_PROTO_WAY_SIZE (the engine alone against
# bare lrzsz) for the goals.
chart_rows=
mbs() { awk -v b="$1" -v s="$2" -v d="${3:-1}" 'BEGIN { printf "%.*f", d, b / 1e6 / s }'; }
paired_row() {
  local name=t-$1-$2-$3 mb
  mb=$(awk -v b="$3" 'BEGIN { print b / 1e6 }')
  local eng_s drv_s bare_s eng_cpu drv_cpu bare_cpu tp cpu dtp dcpu
  eng_s=$(column_median "$name" 0 '$1')
  drv_s=$(column_median "$name" 1 '$1')
  bare_s=$(column_median "$name" 2 '$1')
  eng_cpu=$(column_median "$name" 0 "(\$2 + \$3) * 1000 / $mb")
  drv_cpu=$(column_median "$name" 1 "(\$2 + \$3) * 1000 / $mb")
  bare_cpu=$(column_median "$name" 2 "(\$2 + \$3) * 1000 / $mb")
  read -r tp tp_min tp_q1 tp_q3 tp_max n <<<"$(round_ratios "$name" 0 2 'b[1] / a[1]')"
  read -r cpu cpu_min _ _ cpu_max _ <<<"$(round_ratios "$name" 0 2 '(a[2] + a[3]) / (b[2] + b[3])')"
  read -r dtp _ _ _ _ _ <<<"$(round_ratios "$name" 1 2 'b[1] / a[1]')"
  read -r dcpu _ _ _ _ _ <<<"$(round_ratios "$name" 1 2 '(a[2] + a[3]) / (b[2] + b[3])')"
  printf -v "ratio_$1_$2_$3" %s "$tp"
  printf -v "cpu_$1_$2_$3" %s "$cpu"
  local short_label
  [ "$1" = z ] && short_label="Z" || short_label="Y"
  chart_rows+=$(printf '%s %s %s MB\t%s\t%s\t%s' "$short_label" "$2" "$mb" \
    "$(mbs "$3" "$eng_s" 2)" "$(mbs "$3" "$drv_s" 2)" "$(mbs "$3" "$bare_s" 2)")$'\n'
  local label
  [ "$1" = z ] && label="ZMODEM-8K" || label="YMODEM-1K"
  [ "$2" = send ] && label="$label send" || label="$label receive"
  printf '| %s | %s | %s | %s | %s | **%s** (%s - %s; %s - %s) | %s | %s | %s | %s | **%s** (%s - %s) | %s | %s |\n' \
    "$label" "$mb MB" "$(mbs "$3" "$eng_s")" "$(mbs "$3" "$drv_s")" "$(mbs "$3" "$bare_s")" \
    "$tp" "$tp_q1" "$tp_q3" "$tp_min" "$tp_max" "$dtp" \
    "$(fmt "$eng_cpu" 1)" "$(fmt "$drv_cpu" 1)" "$(fmt "$bare_cpu" 1)" "$cpu" "$cpu_min" "$cpu_max" "$dcpu" "$n"
}

small_ratio=$(quotient "$(median transfer-small 0)" "$(median transfer-small 1)")
small_extra=$(fmt "$(awk -v a="$(median transfer-small 0)" -v b="$(median transfer-small 1)" 'BEGIN { print a - b }')" 1)

{
  echo "## 4. Real transfer"
  echo
  echo "Random bytes over a socat pseudo-terminal pair"
  echo "($(socat -V 2>/dev/null | grep -m1 'socat version' | sed 's/ on .*//'), lrzsz"
  echo "$(sz --version 2>&1 | head -1 | awk '{print $NF}')). The caller is the same in every run: lrzsz on"
  echo "pipes relayed to its end of the pair by socat. On the node's end one of"
  echo "three runs: vizave.com alone (\`vizave.com p1 s115200 L<log> smb f @<list>\`,"
  echo "\`rmb f <dir>.\`, \`ssb\`, \`rsb\`: it speaks ZMODEM and YMODEM itself, no"
  echo "lrzsz runs on the node's side), the driver around it (zapta8k-g for"
  echo "ZMODEM with 8 KiB blocks, zapta8k for YMODEM with 1 KiB blocks), or bare"
  echo "lrzsz on the line itself: \`sz -q -b --try-8k --start-8k\` and \`rz -q -b\`,"
  echo "or \`sz -q -b --ymodem -k\` (sb -k) and \`rz -q -b -u --ymodem\` (rb). The"
  echo "caller is \`rz -q -b -y\` / \`sz -q -b --try-8k --start-8k\`, or for YMODEM"
  echo "\`rz -q -b -y -u --ymodem\` / \`sz -q -b --ymodem -k\`. A run lasts from the"
  echo "start of the caller until the node's side has ended: the engine's start-up"
  echo "and the protocol's opening and closing are in every figure, which weighs"
  echo "most in the 2 MB runs."
  echo
  echo "The runs come in interleaved rounds ($rounds per row, $rounds_large for the"
  echo "largest size of each protocol): each round runs the engine, the driver and"
  echo "bare lrzsz once, the order rotating from round to round. A throughput"
  echo "ratio is bare time / engine time (or driver time) of the same round; the"
  echo "table gives the median of the rounds' ratios, for the engine with the"
  echo "middle half and the lowest and highest. CPU is the user and system time of"
  echo "the node's whole side (the engine; the driver and its engine; bare lrzsz)"
  echo "by \`getrusage(RUSAGE_CHILDREN)\` in \`bench/measure.c\`, per MB (10^6"
  echo "bytes) moved; its ratio (engine or driver / bare) is again the median of"
  echo "per-round ratios."
  echo
  echo "| transfer | size | engine MB/s | driver MB/s | bare MB/s | throughput ratio, engine (middle half; lowest - highest) | driver | engine CPU ms/MB | driver CPU ms/MB | bare CPU ms/MB | CPU ratio, engine (lowest - highest) | driver | rounds |"
  echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|"
  for proto in z y; do
    for way in send get; do
      for size in $(sizes_of $proto); do paired_row $proto $way "$size"; done
    done
  done
  echo
  echo "Goals (the engine alone against bare lrzsz): ZMODEM-8K each way"
  echo "throughput ratio at least 1.0 and CPU per MB at most 0.6 of bare lrzsz's;"
  echo "YMODEM-1K send (a download: the engine sends, rz receives) throughput at"
  echo "least 1.0, receive (an upload: sb sends, the engine receives) at least"
  echo "1.3; YMODEM's CPU is reported. A caller still busy 2 s after the node's"
  echo "side ended was stopped before the next run: $stalls times. After every"
  echo "timed run the files that arrived were compared with those sent: every"
  echo "run of the engine and of the driver delivered its file whole; runs of"
  echo "bare lrzsz that did not (in this section or the next): $bare_failures."
  echo
  echo "Reproduce: \`BENCH_ROUNDS=$rounds BENCH_ROUNDS_LARGE=$rounds_large BENCH_SIZES='$sizes'"
  echo "BENCH_SIZES_YMODEM='$y_sizes' ZAPTA_BIN=build-bench/bin BENCH_OUT=/tmp/out bash bench/transfer.sh\`;"
  echo "the per-run lines are left in"
  echo "\`build-bench/results/t-<protocol>-<way>-<size>.<0 engine, 1 driver, 2 bare>.tsv\`"
  echo "(wall s, user s, system s, exit code)."
  echo
  if [ -f "$BENCH_DIR/transfer_notes.md" ]; then cat "$BENCH_DIR/transfer_notes.md"; echo; fi
  echo "### The driver around the real engine"
  echo
  echo "A small request (two files of 1 KiB each) to the same caller: the"
  echo "driver against vizave.com started alone with the arguments the driver"
  echo "gives it, which is what the driver costs over a real engine; and bare"
  echo "sz sending the same two files."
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

for proto in z y; do
  label=ZMODEM-8K
  [ $proto = y ] && label=YMODEM-1K
  for way in send get; do
    want=1.0
    [ $proto = y ] && [ $way = get ] && want=1.3
    for size in $(sizes_of $proto); do
      r=ratio_${proto}_${way}_$size c=cpu_${proto}_${way}_$size
      mb=$(awk -v b="$size" 'BEGIN { print b / 1e6 }')
      goal "4. $label $way $mb MB" "engine's throughput >= $want of bare lrzsz" "${!r}" \
        "$(verdict "$(is "${!r} >= $want")")"
      if [ $proto = z ]; then
        goal "4. $label $way $mb MB CPU" "engine's CPU per MB <= 0.6 of bare lrzsz" "${!c}" \
          "$(verdict "$(is "${!c} <= 0.6")")"
      else
        goal "4. $label $way $mb MB CPU" "engine's CPU per MB / bare lrzsz's" "${!c}" reported
      fi
    done
  done
done

# YMODEM's stop-and-wait bound on the paced line, for one file of
# cap_bytes: the receiver's C, block 0 (128 bytes) and its ACK, another C,
# the data blocks of 1029 bytes each with its ACK, EOT and its answer (sb
# and the engine wait for the ACK of one EOT; rz first NAKs it: one more
# exchange), the next C and the empty block 0 with its ACK. Each exchange
# lasts what pingpong measured for a 1029-byte block, scaled to its bytes,
# and at least its bytes' time on the line.
blocks=$(((cap_bytes + 1023) / 1024))
bound_s=$(awk -v n="$blocks" -v x="$exchange" -v c="$cps" 'BEGIN {
  rtt = x - 1030 / c; if (rtt < 0) rtt = 0
  bytes = 1 + 134 + 1 + n * 1030 + 2 + 2 + 1 + 134
  print bytes / c + (n + 5) * rtt }')
bound=$(awk -v b="$cap_bytes" -v s="$bound_s" -v c="$cps" 'BEGIN { printf "%.4f", b / s / c }')
per_block=$(awk -v x="$exchange" -v c="$cps" 'BEGIN { printf "%.4f", 1024 / x / c }')
capacity_row() {  # capacity_row PROTO WAY: a row of the capacity table
  local name=c-$1-$2 label eng bare ratio
  [ "$1" = z ] && label="ZMODEM-8K" || label="YMODEM-1K"
  [ "$2" = send ] && label="$label send" || label="$label receive"
  eng=$(column_median "$name" 0 "$cap_bytes / \$1 / $cps")
  bare=$(column_median "$name" 1 "$cap_bytes / \$1 / $cps")
  read -r ratio _ _ _ _ n <<<"$(round_ratios "$name" 0 1 'b[1] / a[1]')"
  printf -v "capacity_$1_$2" %s "$(fmt "$eng" 4)"
  local of_bound=
  [ "$1" = y ] && of_bound=$(awk -v e="$eng" -v b="$bound" 'BEGIN { printf "%.4f", e / b }')
  printf -v "of_bound_$1_$2" %s "$of_bound"
  printf '| %s | **%s** | %s | %s | %s | %s |\n' "$label" "$(fmt "$eng" 4)" "$(fmt "$bare" 4)" \
    "${of_bound:--}" "$ratio" "$n"
}
{
  echo "## 5. The line's capacity"
  echo
  echo "One file of $cap_bytes bytes, about 25 s on the line, with the caller"
  echo "behind \`bench/paced_line.c\`: a relay in the test bed that passes at most"
  echo "$cps bytes a second each way, as a line of 115200 bps (8N1) does, with no"
  echo "credit for idle time beyond 5 ms of the line's bytes. Share of capacity"
  echo "is file bytes per second / $cps over the whole run (start-up, headers,"
  echo "escapes and turn-arounds included); medians of $cap_rounds interleaved"
  echo "rounds of the engine alone and bare lrzsz."
  echo
  echo "YMODEM's bound: a 1029-byte block and its 1-byte ACK over this relay"
  echo "took $(fmt "$(awk -v x="$exchange" 'BEGIN { print x * 1000 }')" 3) ms an exchange (\`bench/pingpong.c\`, $ping_count exchanges; the"
  echo "line alone needs 1030 x 10 / 115200 s = 89.410 ms), so stop-and-wait"
  echo "allows $per_block of the line's capacity for the data blocks"
  echo "(1024 / 1030 = 0.9942 with no round trip at all). For the whole file,"
  echo "with block 0, the EOT handshake and the empty block 0 that ends the"
  echo "batch, each an exchange of its own, the bound is **$bound** of the"
  echo "capacity; \"of the bound\" is the measured share over it. The relay's"
  echo "idle credit (5 ms of bytes) lets the start of each block pass at once"
  echo "after the turn-around, so an exchange comes out a little under the"
  echo "line's own time, and a run can come out a little over the bound."
  echo
  echo "| transfer | engine alone, share of capacity | bare lrzsz | of the bound | bare time / engine time (median of rounds) | rounds |"
  echo "|---|---|---|---|---|---|"
  for proto in z y; do
    for way in send get; do capacity_row $proto $way; done
  done
  echo
  echo "Goals: ZMODEM-8K at least 0.97 of the line's capacity each way; YMODEM-1K"
  echo "within 2 % of the stop-and-wait bound (at least 0.98 of it). The YMODEM"
  echo "send has lrzsz's rz as the receiver, which waits about 1 s before it"
  echo "answers the file's EOT and 1 s more before it asks for the next file (and"
  echo "NAKs the first EOT): bare sb shows the same. Section 6.5 repeats that"
  echo "direction with the engine's own rsb as the receiver."
  echo
  echo "Reproduce: \`BENCH_CAPACITY_ROUNDS=$cap_rounds BENCH_CAPACITY_BYTES=$cap_bytes ZAPTA_BIN=build-bench/bin"
  echo "BENCH_OUT=/tmp/out bash bench/transfer.sh\` (section 4 runs first); rounds in \`c-<protocol>-<way>.<0 engine, 1 bare>.tsv\`."
  echo
} >"$BENCH_OUT/capacity.md"
for way in send get; do
  c=capacity_z_$way
  goal "5. capacity: ZMODEM-8K $way" "at least 0.97 of 11520 bytes/s, the engine alone" \
    "${!c}" "$(verdict "$(is "${!c} >= 0.97")")"
done
# (the short form, which tests/blackbox/bench_short.sh counts, reports the
# ZMODEM goals only)
if [ "$BENCH_SHORT" != 1 ]; then
  for way in send get; do
    c=of_bound_y_$way
    goal "5. capacity: YMODEM-1K $way" "at least 0.98 of the stop-and-wait bound ($bound of 11520 bytes/s)" \
      "${!c}" "$(verdict "$(is "${!c} >= 0.98")")"
  done
fi
goal "1. driver overhead, real engine" "driver / vizave.com alone <= 1.2, small request" \
  "$small_ratio" "$(verdict "$(is "$small_ratio <= 1.2")")"

# The chart's data (bench/charts.sh): transfer, MB/s of the engine alone,
# of the driver and its engine, of bare lrzsz, one line a row of the table.
printf '%s' "$chart_rows" >"$BENCH_OUT/transfer.dat"
