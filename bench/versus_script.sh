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
script="/bin/sh $BENCH_DIR/sysop.sh 1"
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
done
results=$(wc -l <"$WORK/driver.result")
activities=$(wc -l <"$WORK/driver.activity")

commands=("$ZAPTA_BIN/zapta8k-g -T1" "$script")
labels=("zapta8k-g + stand-in (as built)" "sh + awk script + stand-in")
if [ -n "$BENCH_STATIC_BIN" ]; then
  commands+=("$BENCH_STATIC_BIN/zapta8k-g -T1")
  labels+=("zapta8k-g linked -static + stand-in")
fi
hyper versus --prepare "truncate -s 0 OPUS.LOG" "${commands[@]}"

driver_ms=$(median versus 0)
script_ms=$(median versus 1)
speedup=$(quotient "$script_ms" "$driver_ms")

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
  echo "- script / driver, medians: **$speedup** times (goal at least 2)."
  if [ -n "$BENCH_STATIC_BIN" ]; then
    echo "- script / driver linked \`-static\`: **$(quotient "$script_ms" "$(median versus 2)")** times."
  fi
  echo
} >"$BENCH_OUT/versus.md"

goal "2. against sh + awk" "the driver at least 2 times faster (medians)" \
  "$speedup times, outputs equal" "$(verdict "$(is "$speedup >= 2")")"
