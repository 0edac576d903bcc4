# bench_short.sh - the benchmarks of bench/, one run of each, so that they
# never rot: every benchmark runs to its end, its output checks pass (the
# driver and the sh + awk script leave the same bytes, every transfer
# delivers its file whole) and it reports a figure for each of its goals.
# The timing goals themselves are not asserted here: scripts/bench measures
# them on a quiet machine.
source "$ZAPTA_TESTS/support/blackbox.sh"

bench=$ZAPTA_TESTS/../bench
export BENCH_SHORT=1 BENCH_OUT=$WORK/out ZAPTA_BIN BENCH_STATIC_BIN=

# missing TOOL...: the first of the tools that is not installed.
missing() {
  local tool
  for tool in "$@"; do
    if [ "$tool" = time ]; then
      [ -x /usr/bin/time ] || { echo "/usr/bin/time"; return; }
    elif ! command -v "$tool" >/dev/null 2>&1; then
      echo "$tool"
      return
    fi
  done
}

# run_bench SCRIPT GOALS TOOL...: runs bench/SCRIPT.sh and checks that it
# ended well and reported a figure for each of its GOALS goal lines.
run_bench() {
  local script=$1 goals=$2
  shift 2
  local absent
  absent=$(missing cc hyperfine jq setsid "$@")
  if [ -n "$absent" ]; then
    skip "bench $script" "$absent is not installed"
    return
  fi
  local before=0 after
  [ -f "$BENCH_OUT/goals.txt" ] && before=$(wc -l <"$BENCH_OUT/goals.txt")
  timeout 300 bash "$bench/$script.sh" >"$WORK/$script.log" 2>&1
  local status=$?
  check "bench $script: runs and its checks pass" 0 "$status"
  [ "$status" -eq 0 ] || sed 's/^/    /' "$WORK/$script.log" | tail -15
  after=$(wc -l <"$BENCH_OUT/goals.txt" 2>/dev/null || echo 0)
  check "bench $script: goals reported" "$goals" "$((after - before))"
  local name=${script%_script}
  check "bench $script: report section written" yes \
    "$([ -s "$BENCH_OUT/$name.md" ] && echo yes || echo no)"
}

run_bench overhead 1
run_bench versus_script 1 faketime awk
run_bench scale 4 strace time
run_bench transfer 11 socat sz rz
run_bench codec 3
run_bench lines 9 socat sz rz

# Every reported figure is a number, whatever the verdict.
if [ -f "$BENCH_OUT/goals.txt" ]; then
  while IFS='|' read -r name _ measured _; do
    check "bench figure of $name is a number" yes \
      "$([[ $measured =~ [0-9] ]] && echo yes || echo no)"
  done <"$BENCH_OUT/goals.txt"
fi

# The charts are drawn from what the runs left.
if command -v gnuplot >/dev/null; then
  bash "$bench/charts.sh" "$WORK/charts" >"$WORK/charts.log" 2>&1
  check "bench charts: drawn" 0 "$?"
  for chart in overhead scale transfer; do
    check "bench chart $chart is a PNG" PNG \
      "$(head -c 4 "$WORK/charts/bench-$chart.png" 2>/dev/null | tail -c 3)"
  done
  check "bench charts: gnuplot said nothing" "" "$(cat "$WORK/charts.log")"
else
  skip "bench charts" "gnuplot is not installed"
fi
finish
