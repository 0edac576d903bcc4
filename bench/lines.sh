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
# Writes its section (11) to $BENCH_OUT/lines.md and its goal lines to
# $BENCH_OUT/goals.txt; the reading of the figures (what stops a goal
# missed) is kept by hand in bench/lines_notes.md.
#
# From the environment: BENCH_ROUNDS (16), BENCH_ROUNDS_LARGE (6, for
# the largest ZMODEM size), BENCH_SIZES ('2000000 20000000 200000000'),
# BENCH_SIZES_YMODEM ('2000000'), BENCH_ROUNDS_YMODEM (16), BENCH_LINES
# ('pty socket'), BENCH_PROTOCOLS ('z y'), BENCH_PINGS (4000 exchanges
# for the bed's round trip). BENCH_SHORT=1: one round of 2 MB ZMODEM and
# 100 kB YMODEM.
source "$(dirname "$0")/lib.sh"
bench_init lines
if [ "$BENCH_SHORT" = 1 ]; then
  rounds=1 rounds_large=1 rounds_y=1 pings=200
  sizes=${BENCH_SIZES:-2000000} y_sizes=${BENCH_SIZES_YMODEM:-100000}
else
  rounds=${BENCH_ROUNDS:-16}
  rounds_large=${BENCH_ROUNDS_LARGE:-6}
  rounds_y=${BENCH_ROUNDS_YMODEM:-16}
  sizes=${BENCH_SIZES:-2000000 20000000 200000000}
  y_sizes=${BENCH_SIZES_YMODEM:-2000000}
  pings=${BENCH_PINGS:-4000}
fi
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
      nodedir=$node nodecmd="$engine p1 s115200 L$root/engine.log $send_word f @$node/big.lst"
      callerdir=$root/caller-in callercmd=$caller_rz ;;
    engine-get)
      nodedir=$node nodecmd="$engine p1 s115200 L$root/engine.log $get_word f $node/upload/."
      callerdir=$root/caller-out callercmd="$caller_sz BIG.BIN" ;;
    bare-send)
      nodedir=$node/files nodecmd="$node_sz BIG.BIN"
      callerdir=$root/caller-in callercmd=$caller_rz ;;
    bare-get)
      nodedir=$root/bare-in nodecmd=$node_rz
      callerdir=$root/caller-out callercmd="$caller_sz BIG.BIN" ;;
  esac
  echo "$mode" >"$root/last.mode"
  # The engine's line is named in the environment of both sides (lrzsz
  # ignores it), so that neither pays for an env program of its own.
  (cd "$root" && ZAPTA_PORT1=- timeout $((limit + 10)) socat -t 1 \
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

started_at=$(date -u '+%Y-%m-%d %H:%M')
load_start=$(cut -d' ' -f1-3 /proc/loadavg)

# The bed's round trip on the pseudo-terminal: a 1029-byte block (a
# YMODEM-1K block's size) answered by one byte, the floor under any
# stop-and-wait block (the peer is stopped after: it would read the next
# caller's bytes).
rtt_us=
if [[ " $lines " == *" pty "* ]]; then
  $run clean "$root"
  timeout 60 socat -t 0.05 "FILE:$root/line-b,raw,echo=0" \
    "EXEC:$TOOLS/pingpong peer 1029,pipes" >/dev/null 2>&1 &
  peer=$!
  sleep 0.1
  exchange=$(timeout 60 "$TOOLS/pingpong" node "$root/line-a" "$pings" 1029)
  rtt_us=$(awk -v x="$exchange" 'BEGIN { printf "%.0f", x * 1e6 }')
  kill "$peer" 2>/dev/null || true
  wait "$peer" 2>/dev/null || true
  $run clean "$root"
fi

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

load_end=$(cut -d' ' -f1-3 /proc/loadavg)
ended_at=$(date -u '+%H:%M')

mb() { awk -v s="$1" 'BEGIN { printf "%.1f", s / 1e6 }'; }
# Each row's figures, kept for the goals: T_<key> (throughput ratio, its
# lowest and highest round), C_<key> (CPU ratio), W_<key> (the engine's
# median seconds a run), B_<key> (the engine's CPU share of its run).
declare -A T TLO THI C CLO CHI W B
{
  echo "## 11. The engine on a pseudo-terminal and on a socket"
  echo
  echo "\`bench/lines.sh\` runs vizave.com alone against bare lrzsz on the node's"
  echo "two kinds of line, in paired rounds (each round runs every command once,"
  echo "the order rotating; each ratio is the median of the rounds' own ratios,"
  echo "with the lowest and highest round): the socat pseudo-terminal pair of"
  echo "section 4 (a modem's stand-in: a read there gives at most about 4 KiB)"
  echo "and a Unix stream socket (what a telnet bridge hands the engine: socat"
  echo "starts the node's side and the caller each on a socketpair of its own"
  echo "and relays between them). The caller is lrzsz in both."
  if [ -n "$before" ]; then
    echo "A third command in the same rounds is an earlier engine (\`BENCH_BEFORE\`):"
    echo "its two columns are its ratios to bare lrzsz of the same rounds."
  fi
  echo "Throughput is bare time / engine time; CPU is the node's side's user and"
  echo "system time (\`bench/measure.c\`: the program and the \`timeout\` it runs"
  echo "under, the same for both) per MB, engine / bare. Run from $started_at to"
  echo "$ended_at UTC, $rounds rounds a row ($rounds_large for the largest ZMODEM size, $rounds_y for"
  echo "YMODEM); load average $load_start at the start, $load_end at the end."
  echo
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
    key="$line-$proto-$way-$size"
    T[$key]=$t TLO[$key]=$tmin THI[$key]=$tmax C[$key]=$c CLO[$key]=$cmin CHI[$key]=$cmax
    W[$key]=$ew B[$key]=$(awk -v c="$ec" -v w="$ew" 'BEGIN { printf "%.2f", c / 1000 / w }')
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
  [ -n "$rtt_us" ] && echo "The bed's round trip on the pseudo-terminal (\`bench/pingpong.c\`, a 1029-byte block and a 1-byte answer, $pings exchanges): $rtt_us us."
} >"$BENCH_OUT/lines.md"

# --- the goals, each over the sizes measured ("-" where a size was not)
z_sizes=$(tr ' ' '\n' <<<"$sizes" | sort -n | paste -s -d ' ')
size_names=$(for s in $z_sizes; do printf '%s%s' "${sep:-}" "$(awk -v s="$s" 'BEGIN { printf "%g", s / 1e6 }')"; sep=/; done)
# figures ARRAY LINE PROTO WAY: "a / b / c" over the ZMODEM sizes.
figures() {
  local -n of=$1
  local s out= sep=
  for s in $z_sizes; do out+="$sep${of[$2-$3-$4-$s]:--}"; sep=" / "; done
  echo "$out"
}
# misses KIND BOUND LINE PROTO WAY [BOUND_2MB]: the sizes where a figure
# misses its bound (KIND max: above it; min: below it), each with its
# rounds' spread; empty when every size meets it.
misses() {
  local kind=$1 bound=$2 line=$3 proto=$4 way=$5 small=${6:-$2} s key b out= sep=
  for s in $z_sizes; do
    key=$line-$proto-$way-$s
    [ -n "${T[$key]:-}" ] || continue
    b=$bound
    [ "$s" -le 2000000 ] && b=$small
    if [ "$kind" = max ]; then
      [ "$(is "${C[$key]} > $b")" = 1 ] &&
        out+="$sep$(mb "$s") MB (${CLO[$key]} - ${CHI[$key]})"
    else
      [ "$(is "${T[$key]} < $b")" = 1 ] &&
        out+="$sep$(mb "$s") MB (${TLO[$key]} - ${THI[$key]})"
    fi
    [ -n "$out" ] && sep=", "
  done
  echo "$out"
}
verdict_of() { if [ -z "$1" ]; then echo met; else echo "not met at $1"; fi; }
if [[ " $lines " == *" pty "* ]] && [[ " $protocols " == *" z "* ]]; then
  goal "11. pty, ZMODEM send, CPU per MB" "at most 0.85 of bare, $size_names MB" \
    "$(figures C pty z send)" "$(verdict_of "$(misses max 0.85 pty z send)")"
  goal "11. pty, ZMODEM receive, CPU per MB" "at most 0.80 of bare, $size_names MB" \
    "$(figures C pty z get)" "$(verdict_of "$(misses max 0.80 pty z get)")"
  goal "11. pty, ZMODEM send, throughput" "at least 0.97 of bare at 2 MB, 1.0 above" \
    "$(figures T pty z send)" "$(verdict_of "$(misses min 1.0 pty z send 0.97)")"
  goal "11. pty, ZMODEM receive, throughput" "at least 0.97 of bare at 2 MB, 1.0 above" \
    "$(figures T pty z get)" "$(verdict_of "$(misses min 1.0 pty z get 0.97)")"
fi
if [[ " $lines " == *" socket "* ]] && [[ " $protocols " == *" z "* ]]; then
  goal "11. socket, ZMODEM send, CPU per MB" "at most 0.50 of bare, $size_names MB" \
    "$(figures C socket z send)" "$(verdict_of "$(misses max 0.50 socket z send)")"
  goal "11. socket, ZMODEM receive, CPU per MB" "at most 0.50 of bare, $size_names MB" \
    "$(figures C socket z get)" "$(verdict_of "$(misses max 0.50 socket z get)")"
  # As fast as the bed carries: receiving, at least as fast as rz; sending,
  # at least 0.97 of sz, or else the engine busy less than half of its run
  # (it waits on the caller's rz, which sets the pace).
  paced= slow=
  for s in $z_sizes; do
    key=socket-z-send-$s
    [ -n "${T[$key]:-}" ] || continue
    [ "$(is "${T[$key]} < 0.97 && ${B[$key]} >= 0.5")" = 1 ] && slow+=" $(mb "$s") MB"
    [ "$(is "${T[$key]} < 0.97")" = 1 ] && paced+="${paced:+, }$(mb "$s") MB busy ${B[$key]} of its run"
    key=socket-z-get-$s
    [ "$(is "${T[$key]} < 1.0")" = 1 ] && slow+=" $(mb "$s") MB receiving"
  done
  goal "11. socket, ZMODEM, throughput" "as fast as the bed carries: receiving >= 1.0 of rz; sending >= 0.97 of sz or the engine busy under half its run" \
    "sending $(figures T socket z send) of sz${paced:+ ($paced)}; receiving $(figures T socket z get) of rz" \
    "$(verdict_of "${slow# }")"
fi
if [[ " $protocols " == *" y "* ]]; then
  ys=$(tr ' ' '\n' <<<"$y_sizes" | sort -n | tail -1)
  if [[ " $lines " == *" pty "* ]] && [ -n "$rtt_us" ]; then
    block_us=$(awk -v w="${W[pty-y-get-$ys]}" -v s="$ys" 'BEGIN { printf "%.0f", w * 1e6 / (s / 1024) }')
    goal "11. YMODEM upload block" "at most 1.2 of the bed's round trip ($rtt_us us)" \
      "pty: $block_us us a 1 KiB block ($(mb "$ys") MB, the session's start and end included), $(quotient "$block_us" "$rtt_us")" \
      "$(verdict "$(is "$block_us <= 1.2 * $rtt_us")")"
  fi
  down= down_miss=
  for line in $lines; do
    key=$line-y-send-$ys
    [ -n "${T[$key]:-}" ] || continue
    down+="${down:+, }$line ${T[$key]}"
    [ "$(is "${T[$key]} < 0.97")" = 1 ] && down_miss+="${down_miss:+, }$line (${TLO[$key]} - ${THI[$key]})"
  done
  goal "11. YMODEM download" "within 3 % of bare" "$down" "$(verdict_of "$down_miss")"
fi
cat "$BENCH_OUT/lines.md"
