#!/usr/bin/env bash
# lines.sh - the engine alone against bare lrzsz on the node's two kinds of
# line: a pseudo-terminal pair (a modem or a serial port's stand-in) and a
# Unix stream socket (what a telnet bridge hands the engine), ZMODEM-8K
# and YMODEM-1K, both ways, in paired rounds; with BENCH_BEFORE=PATH a
# second engine (an earlier build) in the same rounds.
#
# The pty runs are bench/transfer_run.sh's engine-send, engine-get,
# bare-send and bare-get. On the socket both sides are children of one
# socat, each on a socketpair of its own, socat relaying between them:
# the node's side (the engine, `ZAPTA_PORT1=-`, or bare sz/rz) under
# bench/measure.c, the caller lrzsz as on the pty. A run lasts from the
# start of the node's side to its end; CPU is the node's side's.
#
# From the environment: BENCH_ROUNDS (16), BENCH_ROUNDS_LARGE (6, for
# the largest ZMODEM size), BENCH_SIZES ('2000000 20000000 200000000'),
# BENCH_SIZES_YMODEM ('2000000'), BENCH_ROUNDS_YMODEM (16), BENCH_LINES
# ('pty socket'), BENCH_PROTOCOLS ('z y').
source "$(dirname "$0")/lib.sh"
bench_init lines
rounds=${BENCH_ROUNDS:-16}
rounds_large=${BENCH_ROUNDS_LARGE:-6}
rounds_y=${BENCH_ROUNDS_YMODEM:-16}
sizes=${BENCH_SIZES:-2000000 20000000 200000000}
y_sizes=${BENCH_SIZES_YMODEM:-2000000}
lines=${BENCH_LINES:-pty socket}
protocols=${BENCH_PROTOCOLS:-z y}
before=${BENCH_BEFORE:-}
export ZAPTA_BENCH_LIMIT=${ZAPTA_BENCH_LIMIT:-300}
export ZAPTA_BENCH_MEASURE_TOOL=$TOOLS/measure

root=$WORK
run="sh $BENCH_DIR/transfer_run.sh"
node=$root/node
mkdir -p "$node/files" "$node/upload" "$root/caller-in" "$root/caller-out" "$root/bare-in"
largest=$(tr ' ' '\n' <<<"$sizes $y_sizes" | sort -n | tail -1)
head -c "$largest" /dev/urandom >"$root/random"
cp "$ZAPTA_BIN/vizave.com" "$node/vizave.com"
echo "$node/files/BIG.BIN" >"$node/big.lst"
start_line "$root"
CLEANUPS=("$run clean $root" "${CLEANUPS[@]}")

# sock MODE ENGINE: one run on the socket line (MODE as transfer_run.sh's).
sock() {
  local mode=$1 engine=$2 nodecmd callercmd nodedir callerdir
  local limit=$ZAPTA_BENCH_LIMIT
  if [ "$proto" = y ]; then
    local node_sz="sz -q -b --ymodem -k" node_rz="rz -q -b -u --ymodem"
    local caller_sz="sz -q -b --ymodem -k" caller_rz="rz -q -b -y -u --ymodem"
    local send_word=ssb get_word=rsb
  else
    local node_sz="sz -q -b --try-8k --start-8k" node_rz="rz -q -b"
    local caller_sz="sz -q -b --try-8k --start-8k" caller_rz="rz -q -b -y"
    local send_word=smb get_word=rmb
  fi
  case $mode in
    engine-send)
      nodedir=$node nodecmd="env ZAPTA_PORT1=- $engine p1 s115200 L$root/engine.log $send_word f @$node/big.lst"
      callerdir=$root/caller-in callercmd=$caller_rz ;;
    engine-get)
      nodedir=$node nodecmd="env ZAPTA_PORT1=- $engine p1 s115200 L$root/engine.log $get_word f $node/upload/."
      callerdir=$root/caller-out callercmd="$caller_sz BIG.BIN" ;;
    bare-send)
      nodedir=$node/files nodecmd="$node_sz BIG.BIN"
      callerdir=$root/caller-in callercmd=$caller_rz ;;
    bare-get)
      nodedir=$root/bare-in nodecmd=$node_rz
      callerdir=$root/caller-out callercmd="$caller_sz BIG.BIN" ;;
  esac
  echo "$mode" >"$root/last.mode"
  (cd "$root" && timeout $((limit + 10)) socat -t 1 \
    "SYSTEM:cd $nodedir && exec $TOOLS/measure $MEASURE timeout $limit $nodecmd" \
    "SYSTEM:cd $callerdir && exec timeout $limit $callercmd" 2>/dev/null)
}

# one LINE MODE ENGINE: a run of MODE on LINE with ENGINE.
one() {
  if [ "$1" = socket ]; then
    sock "$2" "${3:-}"
  else
    BENCH_PROTO=$proto ZAPTA_BENCH_ENGINE=${3:-} ZAPTA_BENCH_MEASURE=$MEASURE \
      $DETACHED $run "$2" "$root"
  fi
}

: >"$root/failures"
prepare="$run clean $root"
rows=()
for line in $lines; do
  for proto in $protocols; do
    [ "$proto" = z ] && proto_sizes=$sizes || proto_sizes=$y_sizes
    for size in $proto_sizes; do
      head -c "$size" "$root/random" >"$node/files/BIG.BIN"
      cp "$node/files/BIG.BIN" "$root/caller-out/BIG.BIN"
      n=$rounds
      [ "$proto" = y ] && n=$rounds_y
      [ "$proto" = z ] && [ "$size" = "$(tr ' ' '\n' <<<"$sizes" | sort -n | tail -1)" ] &&
        [ "$size" -ge 100000000 ] && n=$rounds_large
      for way in send get; do
        name="l-$line-$proto-$way-$size"
        commands=("one $line engine-$way $node/vizave.com" "one $line bare-$way")
        [ -n "$before" ] && commands+=("one $line engine-$way $before")
        paired "$name" "$n" "$prepare" "${commands[@]}"
        $run clean "$root"
        rows+=("$line $proto $way $size $name")
      done
    done
  done
done

mb() { awk -v s="$1" 'BEGIN { printf "%.1f", s / 1e6 }'; }
{
  echo "| line | transfer | size | rounds | engine MB/s | bare MB/s | throughput, engine / bare (lowest - highest) | engine CPU ms/MB | bare CPU ms/MB | CPU per MB, engine / bare (lowest - highest) |${before:+ before: throughput / bare | before: CPU / bare |}"
  echo "|---|---|---|---|---|---|---|---|---|---|${before:+---|---|}"
  for row in "${rows[@]}"; do
    read -r line proto way size name <<<"$row"
    [ "$proto" = z ] && what="ZMODEM-8K $way" || what="YMODEM-1K $way"
    read -r t tmin _ _ tmax n <<<"$(round_ratios "$name" 0 1 'b[1] / a[1]')"
    read -r c cmin _ _ cmax _ <<<"$(round_ratios "$name" 0 1 '(a[2] + a[3]) / (b[2] + b[3])')"
    ew=$(column_median "$name" 0 '$1')
    bw=$(column_median "$name" 1 '$1')
    ec=$(column_median "$name" 0 '($2 + $3) * 1000')
    bc=$(column_median "$name" 1 '($2 + $3) * 1000')
    extra=
    if [ -n "$before" ]; then
      read -r bt _ _ _ _ _ <<<"$(round_ratios "$name" 2 1 'b[1] / a[1]')"
      read -r bcpu _ _ _ _ _ <<<"$(round_ratios "$name" 2 1 '(a[2] + a[3]) / (b[2] + b[3])')"
      extra=" $bt | $bcpu |"
    fi
    awk -v l="$line" -v w="$what" -v s="$(mb "$size") MB" -v n="$n" -v ew="$ew" -v bw="$bw" \
      -v sz="$size" -v t="$t" -v tmin="$tmin" -v tmax="$tmax" -v ec="$ec" -v bc="$bc" \
      -v c="$c" -v cmin="$cmin" -v cmax="$cmax" -v extra="$extra" 'BEGIN {
        printf "| %s | %s | %s | %d | %.1f | %.1f | **%.3f** (%.3f - %.3f) | %.2f | %.2f | **%.3f** (%.3f - %.3f) |%s\n",
          l, w, s, n, sz / 1e6 / ew, sz / 1e6 / bw, t, tmin, tmax, ec / (sz / 1e6), bc / (sz / 1e6), c, cmin, cmax, extra }'
  done
  echo
  echo "Runs that did not deliver their file whole: $(wc -l <"$root/failures")."
} >"$BENCH_OUT/lines.md"
cat "$BENCH_OUT/lines.md"
