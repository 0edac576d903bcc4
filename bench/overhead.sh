#!/usr/bin/env bash
# overhead.sh - benchmark 1: what a whole request through the driver costs
# over its engine alone.
#
# A request of 2 Send entries; the engine is the stand-in, which copies a
# 2-record transfer log into place. Side by side in one hyperfine run: the
# stand-in started alone with the arguments the driver gives it, the
# spawn-only floor (a program that only starts it and waits), zapta8k-g,
# and zapta8k-g linked with -static when $BENCH_STATIC_BIN has one.
source "$(dirname "$0")/lib.sh"
bench_init overhead
cheap

node=$WORK/node
sh "$BENCH_DIR/make_request.sh" "$node" 2 "$TOOLS/standin_engine"
export ZAPTA_BENCH_LOG=$node.log
cd "$node"

# The arguments the driver gives the engine, as the stand-in saw them.
ZAPTA_BENCH_ARGS=$WORK/args $DETACHED "$ZAPTA_BIN/zapta8k-g" -T1 >"$WORK/out" 2>&1 ||
  { echo "FAIL overhead: the driver failed: $(cat "$WORK/out")" >&2; exit 1; }
mapfile -t arguments <"$WORK/args"
engine="./vizave.com ${arguments[*]}"
lines=$(wc -l <EZapta01.log)
[ "$lines" -eq 2 ] ||
  { echo "FAIL overhead: result file has $lines lines, not 2" >&2; exit 1; }

commands=("$engine" "$TOOLS/spawn_only $engine" "$ZAPTA_BIN/zapta8k-g -T1")
labels=("stand-in engine alone" "spawn-only floor + stand-in"
  "zapta8k-g + stand-in (as built)")
if [ -n "$BENCH_STATIC_BIN" ]; then
  commands+=("$BENCH_STATIC_BIN/zapta8k-g -T1")
  labels+=("zapta8k-g linked -static + stand-in")
fi
hyper overhead --prepare "truncate -s 0 OPUS.LOG" "${commands[@]}"

engine_ms=$(median overhead 0)
floor_ms=$(median overhead 1)
driver_ms=$(median overhead 2)
ratio=$(quotient "$driver_ms" "$engine_ms")
floor_ratio=$(quotient "$floor_ms" "$engine_ms")
extra=$(fmt "$(awk -v a="$driver_ms" -v b="$engine_ms" 'BEGIN { print a - b }')" 3)

{
  echo "## 1. Driver overhead"
  echo
  echo "A request of 2 Send entries. The engine is \`bench/standin_engine.c\`, a"
  echo "small C program built like any Debian program (\`cc -O2\`, shared C"
  echo "library) that copies a prepared 2-record transfer log into place and"
  echo "exits. It was chosen over a \`#!/bin/sh\` script because a script's"
  echo "interpreter start-up would swell the denominator and hide the driver's"
  echo "cost: this stand-in is about as cheap as an engine can be, so the ratio"
  echo "is the worst case for the driver. Every real engine costs more (section"
  echo "4 times the driver around vizave.com). The stand-in alone gets exactly"
  echo "the arguments the driver gives it. The spawn-only floor"
  echo "(\`bench/spawn_only.c\`, linked \`-static\`) is a program that only starts"
  echo "the stand-in and waits: what one more process costs here, under any"
  echo "driver."
  echo
  echo "$TABLE_HEAD"
  for i in "${!labels[@]}"; do row overhead "$i" "${labels[$i]}"; done
  echo
  echo "- driver / engine alone, medians: **$ratio** (goal at most 1.2); the"
  echo "  driver adds $extra ms."
  echo "- spawn-only floor / engine alone: $floor_ratio: a driver that starts"
  echo "  the engine as a child cannot come much below this ratio with this"
  echo "  stand-in, however little it does itself."
  if [ -n "$BENCH_STATIC_BIN" ]; then
    static_ms=$(median overhead 3)
    static_ratio=$(quotient "$static_ms" "$engine_ms")
    over_floor=$(fmt "$(awk -v a="$static_ms" -v b="$floor_ms" 'BEGIN { print a - b }')" 3)
    # A static driver can time at or below the floor: the two differ by
    # less than the spread of their runs.
    if awk -v d="$over_floor" 'BEGIN { exit !(d <= 0) }'; then
      beyond="no more than the floor (the two differ by less than the spread of their runs)"
      cost="too little to measure here"
    else
      beyond="$over_floor ms more than the floor"
      cost="about $over_floor ms"
    fi
    echo "- linked with \`-static\`: driver / engine alone **$static_ratio**;"
    echo "  the driver then adds $(fmt "$(awk -v a="$static_ms" -v b="$engine_ms" 'BEGIN { print a - b }')" 3) ms, $beyond."
  fi
  echo
  if [ "$(is "$ratio <= 1.2")" = 0 ]; then
    echo "**Why the goal is not met.** The stand-in is one process that does"
    echo "almost nothing, $(fmt "$engine_ms" 2) ms here. The driver is a process too: the floor"
    echo "alone, which only starts the stand-in and waits, comes to $floor_ratio times the"
    echo "stand-in's time. No driver that runs its engine as a child program can"
    echo "stay within 20 % of an engine this cheap on this machine, where starting"
    echo "a process costs more than half a millisecond."
    if [ -n "$BENCH_STATIC_BIN" ]; then
      if ldd "$ZAPTA_BIN/zapta8k-g" 2>/dev/null | grep -q 'libstdc++'; then
        echo "Of the driver's own $extra ms, most goes before \`main\` runs: the driver as"
        echo "built is linked against the shared C++ run-time libraries (libstdc++,"
        echo "libgcc_s), and loading them is most of the difference between the two"
        echo "driver rows."
      else
        echo "The difference between the two driver rows is the dynamic loader's"
        echo "work for the shared C library."
      fi
      echo
      echo "**What was tried.** The same driver linked \`-static\` (built by"
      echo "\`scripts/bench\` in \`build-bench-static\`): ratio $static_ratio,"
      echo "$beyond, so what the driver itself does for a request (reading the"
      echo "control file, writing the send list, erasing and creating its files,"
      echo "the result file and two activity lines) costs $cost. Linking"
      echo "the deliverables \`-static\` is the remedy; the driver then needs"
      echo "nothing at run time but the kernel."
    fi
    echo "With the real engine the driver's share is small: a request of two"
    echo "1 KiB files through the driver and vizave.com against vizave.com alone"
    echo "is in section 4."
    echo
  fi
} >"$BENCH_OUT/overhead.md"

goal "1. driver overhead" "driver / stand-in engine alone <= 1.2 (median)" \
  "$ratio (floor $floor_ratio)" "$(verdict "$(is "$ratio <= 1.2")")"

# The chart's data (bench/charts.sh): label, median, quartiles in ms.
for i in "${!labels[@]}"; do
  read -r m q1 q3 _ <<<"$(stats overhead "$i")"
  printf '%s\t%s\t%s\t%s\n' "${labels[$i]}" "$m" "$q1" "$q3"
done >"$BENCH_OUT/overhead.dat"
