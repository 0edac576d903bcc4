#!/usr/bin/env bash
# versus_script.sh - benchmark 2: the driver against the sh + awk script a
# sysop would write for the same job (bench/sysop.sh).
#
# A request of 20 Send entries with a 20-record transfer log, the same
# stand-in engine under both. First both run once under faketime with the
# clock stopped, and everything they leave is compared byte for byte: the
# engine's arguments and the send list it read (kept by the stand-in), the
# result file, the activity log, the exit code and the files left in the
# node. Then both are timed side by side.
source "$(dirname "$0")/lib.sh"
bench_init versus
cheap

node=$WORK/node
sh "$BENCH_DIR/make_request.sh" "$node" 20 "$TOOLS/standin_engine"
export ZAPTA_BENCH_LOG=$node.log
cd "$node"
dash=$(command -v dash || echo /bin/sh)
bash=$(command -v bash)
script="$dash $BENCH_DIR/sysop.sh 1"
bash_script="$bash $BENCH_DIR/sysop.sh 1"
clock='2024-01-05 14:03:27'

# run_once TAG COMMAND...: one run with the clock stopped; what it leaves
# goes to $WORK/TAG.*.
run_once() {
  local tag=$1
  shift
  : >OPUS.LOG
  set +e
  ZAPTA_BENCH_ARGS=$WORK/$tag.args ZAPTA_BENCH_SENDLIST=$WORK/$tag.list \
    ASAN_OPTIONS=$SANITIZER_PRELOADED $DETACHED timeout 30 faketime -f "$clock" "$@" \
    >"$WORK/$tag.out" 2>&1
  echo "exit code $?" >"$WORK/$tag.code"
  set -e
  cp EZapta01.log "$WORK/$tag.result" 2>/dev/null || : >"$WORK/$tag.result"
  cp OPUS.LOG "$WORK/$tag.activity"
  ls >"$WORK/$tag.left"
}

run_once driver "$ZAPTA_BIN/zapta8k-g" -T1
run_once script $script
run_once bash $bash_script
if [ "$(cat "$WORK/driver.code")" != "exit code 0" ] || [ ! -s "$WORK/driver.result" ]; then
  echo "FAIL versus: the driver's run failed: $(cat "$WORK/driver.code" "$WORK/driver.out")" >&2
  exit 1
fi
# faketime works through the dynamic loader: a driver linked -static reads
# the real clock, and then the date and time of each line are masked.
clocked="with the clock stopped by \`faketime -f '$clock'\` for both"
if ! grep -q "^= 05 Jan 14:03:27 OPUS " "$WORK/driver.activity"; then
  clocked="with the date and time of each activity line masked (faketime"
  clocked="$clocked cannot reach a program linked -static)"
  for tag in driver script; do
    sed -i 's/^= [0-9][0-9] [A-Z][a-z][a-z] [0-9:]\{8\} /= DD Mon HH:MM:SS /' \
      "$WORK/$tag.activity"
  done
fi
for part in code out args list result activity left; do
  same_files "$part" "$WORK/driver.$part" "$WORK/script.$part"
  same_files "$part (bash)" "$WORK/driver.$part" "$WORK/bash.$part"
done
results=$(wc -l <"$WORK/driver.result")
activities=$(wc -l <"$WORK/driver.activity")

commands=("$ZAPTA_BIN/zapta8k-g -T1" "$script" "$bash_script")
labels=("zapta8k-g + stand-in (as built)" "sh + awk script under dash + stand-in"
  "sh + awk script under bash + stand-in")
if [ -n "$BENCH_STATIC_BIN" ]; then
  commands+=("$BENCH_STATIC_BIN/zapta8k-g -T1")
  labels+=("zapta8k-g linked -static + stand-in")
fi
hyper versus --prepare "truncate -s 0 OPUS.LOG" "${commands[@]}"

# The ratios: interleaved rounds of the driver and the script under each
# shell, every run under bench/measure.c.
rounds=1
[ "$BENCH_SHORT" = 1 ] || rounds=${BENCH_ROUNDS_CHEAP:-300}
paired versus-rounds "$rounds" "truncate -s 0 OPUS.LOG" \
  "$TOOLS/measure \$MEASURE ${commands[0]}" \
  "ASAN_OPTIONS=$SANITIZER_PRELOADED $TOOLS/measure \$MEASURE ${commands[1]}" \
  "$TOOLS/measure \$MEASURE ${commands[2]}"
read -r speedup s_min s_q1 s_q3 s_max s_n <<<"$(round_ratios versus-rounds 0 1 'b[1] / a[1]')"
read -r bash_speedup b_min b_q1 b_q3 b_max _ <<<"$(round_ratios versus-rounds 0 2 'b[1] / a[1]')"

{
  echo "## 2. Against a sh + awk script"
  echo
  echo "A request of 20 Send entries; the transfer log has 20 records, 3 of"
  echo "them not completed (E, X, L). \`bench/sysop.sh\` does the driver's job"
  echo "the way a sysop would script it, without waste: \`sh\`, two \`awk\` runs"
  echo "($(awk -W version 2>&1 | head -1)), one \`rm\` at each end, the clock"
  echo "read by awk. Both run the same stand-in engine as in section 1."
  echo
  echo "Outputs checked equal, byte for byte, $clocked: the engine's $(wc -l <"$WORK/driver.args")"
  echo "arguments, the send list it read ($(wc -l <"$WORK/driver.list") lines), the"
  echo "result file ($results lines), the activity log ($activities lines), the exit"
  echo "code and the files left in the node."
  echo
  echo "$TABLE_HEAD"
  for i in "${!labels[@]}"; do row versus "$i" "${labels[$i]}"; done
  echo
  echo "Ratios from $s_n interleaved rounds (each runs the driver and the script"
  echo "under both shells once, in rotating order, under \`bench/measure.c\`):"
  echo "median of the rounds' script / driver, middle half, lowest - highest."
  echo
  echo "- script under dash / driver: **$speedup** times ($s_q1 - $s_q3; $s_min - $s_max; goal at least 2)."
  echo "- script under bash / driver: **$bash_speedup** times ($b_q1 - $b_q3; $b_min - $b_max)."
  echo "- The script appends each activity line in one write of its own"
  echo "  (\`fflush\` after each line), as the driver does; mawk would"
  echo "  otherwise write the log in 4 KiB pieces that split lines between"
  echo "  tasks writing at once."
  if [ -n "$BENCH_STATIC_BIN" ]; then
    echo "- script / driver linked \`-static\`: **$(quotient "$script_ms" "$(median versus 2)")** times."
  fi
  echo
} >"$BENCH_OUT/versus.md"

goal "2. against sh + awk" "the driver at least 2 times faster (median of rounds, dash)" \
  "$speedup times (bash $bash_speedup), outputs equal" "$(verdict "$(is "$speedup >= 2")")"
