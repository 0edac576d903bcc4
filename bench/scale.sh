#!/usr/bin/env bash
# scale.sh - benchmark 3: requests of 1 000, 10 000 and 100 000 Send
# entries with transfer logs of as many records.
#
# For each size: the time of the whole request (hyperfine), the peak
# resident memory (GNU time's maximum resident set size, which is the
# driver's: the stand-in engine's own peak, shown apart, is lower), and the
# system calls of the driver's own process (strace -f, counted for the
# driver's process id; the engine's and the spawned child's calls are
# counted apart). Each run's result file and activity log are checked.
source "$(dirname "$0")/lib.sh"
bench_init scale

sizes=(1000 10000 100000)
# strace makes a run some thirty times slower here: the short form traces
# the two smaller sizes only.
traced=(1000 10000 100000)
[ "$BENCH_SHORT" = 1 ] && traced=(1000 10000)
# Runs per size: more of the quick ones, as their spread is wider.
declare -A runs_of=([1000]=30 [10000]=20 [100000]=10)
memory_runs=7
[ "$BENCH_SHORT" = 1 ] && memory_runs=1

declare -A calls tree_calls memory_low memory_mid memory_high median_ms fastest_ms
for n in "${sizes[@]}"; do
  node=$WORK/node$n
  sh "$BENCH_DIR/make_request.sh" "$node" "$n" "$TOOLS/standin_engine"
done

# check_run N: the reports of the run just made hold every record.
check_run() {
  local node=$WORK/node$1
  local sent
  sent=$(grep -c '^S ' "$node.log")
  [ "$(wc -l <"$node/EZapta01.log")" -eq "$sent" ] &&
    [ "$(wc -l <"$node/OPUS.LOG")" -eq "$1" ] || {
    echo "FAIL scale: the reports of $1 records are incomplete" >&2
    exit 1
  }
}

for n in "${sizes[@]}"; do
  node=$WORK/node$n
  cd "$node"
  export ZAPTA_BENCH_LOG=$node.log
  [ "$BENCH_SHORT" = 1 ] || RUNS=${BENCH_RUNS:-${runs_of[$n]:-10}}
  hyper "scale-$n" --prepare "truncate -s 0 OPUS.LOG" "$ZAPTA_BIN/zapta8k-g -T1"
  read -r median_ms[$n] _ _ fastest_ms[$n] _ <<<"$(stats "scale-$n" 0)"
  check_run "$n"

  peaks=()
  for _ in $(seq $memory_runs); do
    : >OPUS.LOG
    peaks+=("$($DETACHED /usr/bin/time -f '%M' "$ZAPTA_BIN/zapta8k-g" -T1 2>&1 >/dev/null | tail -1)")
  done
  mapfile -t peaks < <(printf '%s\n' "${peaks[@]}" | sort -n)
  memory_low[$n]=${peaks[0]}
  memory_mid[$n]=${peaks[$((memory_runs / 2))]}
  memory_high[$n]=${peaks[-1]}
  check_run "$n"
done

# The stand-in engine's own peak at the largest size, for comparison.
n=${sizes[-1]}
cd "$WORK/node$n"
export ZAPTA_BENCH_LOG=$WORK/node$n.log
engine_kib=$(/usr/bin/time -f '%M' ./vizave.com p1 s9600 Lxfer01.log 2>&1 >/dev/null | tail -1)
rm -f xfer01.log

# count_calls TRACE: "OWN ALL", the system calls in an strace -f trace made
# by the first process (the driver) and by all of them.
count_calls() {
  awk 'NR == 1 { driver = $1 }
       $2 ~ /^[a-z_0-9]+\(/ { all++; if ($1 == driver) own++ }
       END { print own, all }' "$1"
}

for n in "${traced[@]}"; do
  cd "$WORK/node$n"
  export ZAPTA_BENCH_LOG=$WORK/node$n.log
  : >OPUS.LOG
  ASAN_OPTIONS=$SANITIZER_TRACED $DETACHED strace -f -qq -s 0 -o "$WORK/trace$n" \
    "$ZAPTA_BIN/zapta8k-g" -T1 >/dev/null 2>&1
  check_run "$n"
  read -r own all <<<"$(count_calls "$WORK/trace$n")"
  calls[$n]=$own
  tree_calls[$n]=$all
  last_traced=$n
done

# The driver's own calls by name at the largest traced size.
breakdown=$(awk -v n="$last_traced" 'NR == 1 { driver = $1 }
  $1 == driver && $2 ~ /^[a-z_0-9]+\(/ { sub(/\(.*/, "", $2); count[$2]++ }
  END {
    for (name in count) {
      if (count[name] * 100 >= n) printf "| %s | %d | %.3f |\n", name, count[name], count[name] / n
      else { rest += count[name]; kinds++ }
    }
    printf "| %d others, once or a few times each (start-up, spawn, clean-up) | %d | %.3f |\n", kinds, rest, rest / n
  }' "$WORK/trace$last_traced" | sort -t'|' -k4 -nr)
rm -f "$WORK"/trace*

# Where the time of a record goes: user and system CPU time at the largest
# size (hyperfine), and the instructions of user space by function
# (callgrind, at the middle size; not in the short form).
read -r user_s system_s <<<"$(jq -r '.results[0] | "\(.user) \(.system)"' \
  "$BENCH_OUT/scale-${sizes[-1]}.json")"
profile=
if [ "$BENCH_SHORT" != 1 ] && command -v valgrind >/dev/null; then
  n=${sizes[1]}
  cd "$WORK/node$n"
  export ZAPTA_BENCH_LOG=$WORK/node$n.log
  : >OPUS.LOG
  $DETACHED valgrind --tool=callgrind --callgrind-out-file="$WORK/callgrind.out" \
    "$ZAPTA_BIN/zapta8k-g" -T1 >/dev/null 2>&1
  check_run "$n"
  profile=$(callgrind_annotate "$WORK/callgrind.out" 2>/dev/null | awk -v n="$n" '
    /PROGRAM TOTALS/ { gsub(",", "", $1); total = $1; next }
    total && /^ *[0-9,]+ \(/ && shown < 6 {
      count = $1; gsub(",", "", count)
      name = $0; sub(/^[^)]*\) */, "", name); sub(/ \[.*/, "", name)
      gsub(/\(anonymous namespace\)::/, "", name); sub(/\(.*/, "", name)
      sub(/^.*:/, "", name)
      printf "| %s | %.0f | %.1f %% |\n", name, count / n, 100 * count / total
      shown++
    }
    END { printf "| all of user space | %.0f | 100 %% |\n", total / n }')
fi

# Linear in the size: the cost of one more record between the small and
# the middle size against that between the middle and the large one. It
# is judged on the fastest runs, which other work on the machine slows
# least; the medians' figure is shown beside it.
first=${sizes[0]} mid=${sizes[1]} last=${sizes[2]}
step() {  # step TIMES_ARRAY FROM TO: us per record from size FROM to TO
  local -n t=$1
  awk -v a="${t[$2]}" -v b="${t[$3]}" -v n="$2" -v m="$3" 'BEGIN { print (b - a) / (m - n) * 1000 }'
}
low=$(step fastest_ms "$first" "$mid")
high=$(step fastest_ms "$mid" "$last")
slope_ratio=$(quotient "$high" "$low")
median_ratio=$(quotient "$(step median_ms "$mid" "$last")" "$(step median_ms "$first" "$mid")")
linear=$(is "$slope_ratio >= 0.75 && $slope_ratio <= 1.33")

# The same at every size: the median peak of each size's runs moves by no
# more than 128 KiB between the sizes (the peak of one size alone varies
# by about that much from run to run, with where the shared libraries'
# pages fall); every peak stays under 4 MiB.
max_kib=0 mid_high=0 mid_low=999999999
for n in "${sizes[@]}"; do
  [ "${memory_high[$n]}" -gt "$max_kib" ] && max_kib=${memory_high[$n]}
  [ "${memory_mid[$n]}" -gt "$mid_high" ] && mid_high=${memory_mid[$n]}
  [ "${memory_mid[$n]}" -lt "$mid_low" ] && mid_low=${memory_mid[$n]}
done
memory_ok=$(is "$max_kib < 4096 && $mid_high - $mid_low <= 128")

worst_per_record=0
for n in "${traced[@]}"; do
  per=$(quotient "${calls[$n]}" "$n" 3)
  worst_per_record=$(awk -v a="$per" -v b="$worst_per_record" 'BEGIN { print (a > b) ? a : b }')
done
calls_ok=$(is "$worst_per_record <= 8")

{
  echo "## 3. Scale"
  echo
  echo "Control files of ${sizes[*]} Send entries, transfer logs of as many"
  echo "records (one in twenty each of E, X and L), the stand-in engine."
  echo
  echo "$TABLE_HEAD"
  for n in "${sizes[@]}"; do row "scale-$n" 0 "$n records"; done
  echo
  echo "| records | median us per record | peak resident memory KiB: least, median, most of $memory_runs runs | driver's own system calls | per record | whole tree (driver, spawn child, engine) |"
  echo "|---|---|---|---|---|---|"
  for n in "${sizes[@]}"; do
    per_us=$(quotient "$(awk -v t="${median_ms[$n]}" 'BEGIN { print t * 1000 }')" "$n" 2)
    kib="${memory_low[$n]}, ${memory_mid[$n]}, ${memory_high[$n]}"
    if [ -n "${calls[$n]:-}" ]; then
      echo "| $n | $per_us | $kib | ${calls[$n]} | $(quotient "${calls[$n]}" "$n" 3) | ${tree_calls[$n]} |"
    else
      echo "| $n | $per_us | $kib | (not traced in the short form) | | |"
    fi
  done
  echo
  echo "- Time: one more record costs $(fmt "$low" 2) us between $first and $mid records"
  echo "  and $(fmt "$high" 2) us between $mid and $last (fastest runs): ratio"
  echo "  **$slope_ratio**, linear when within 0.75 - 1.33: $(verdict "$linear"). From the"
  echo "  medians the ratio is $median_ratio."
  echo "- Peak memory: at most $max_kib KiB; the median peaks of the sizes are"
  echo "  $mid_low - $mid_high KiB (goal: under 4096 KiB, and the same at every size:"
  echo "  medians within 128 KiB, about the spread of one size's runs): $(verdict "$memory_ok")."
  echo "  Peak resident memory is"
  echo "  GNU time's maximum resident set size of the driver, which covers its"
  echo "  engine too; the stand-in engine's own peak at $n records is $engine_kib KiB."
  echo "- System calls of the driver's own process: at most **$worst_per_record** per record"
  echo "  (goal at most 8): $(verdict "$calls_ok"). Per record the driver makes two"
  echo "  writes to the send list (the name, then the line end), one write to"
  echo "  the result file for a completed record, and the activity log's open,"
  echo "  write and close; reads come 4 KiB at a time. The driver's own calls"
  echo "  by name at $last_traced records:"
  echo
  echo "| system call | calls | per record |"
  echo "|---|---|---|"
  echo "$breakdown"
  echo
  echo "- Where the time goes, at ${sizes[-1]} records: $(fmt "$(awk -v t="$user_s" -v n="${sizes[-1]}" 'BEGIN { print t * 1e6 / n }')" 2) us of user and"
  echo "  $(fmt "$(awk -v t="$system_s" -v n="${sizes[-1]}" 'BEGIN { print t * 1e6 / n }')" 2) us of system CPU time per record (means over the runs,"
  echo "  the stand-in engine included): most of a record's time is spent in the"
  echo "  kernel, in the system calls counted above."
  if [ -n "$profile" ]; then
    echo "  User space by function (callgrind, ${sizes[1]} records; instructions"
    echo "  per record in the function itself, not in what it calls):"
    echo
    echo "| function | instructions per record | share |"
    echo "|---|---|---|"
    echo "$profile"
  fi
  echo
} >"$BENCH_OUT/scale.md"

goal "3. scale: time" "linear in the size" \
  "cost per record $(fmt "$low" 2) us then $(fmt "$high" 2) us (ratio $slope_ratio; medians $median_ratio)" \
  "$(verdict "$linear")"
goal "3. scale: memory" "peak under 4 MiB, the same at every size" \
  "at most $max_kib KiB; median peaks $mid_low - $mid_high KiB" "$(verdict "$memory_ok")"
goal "3. scale: system calls" "at most 8 per record (driver's own process)" \
  "$worst_per_record per record" "$(verdict "$calls_ok")"

# The chart's data (bench/charts.sh): records, median us per record, and
# the least, median and most peak resident memory in KiB.
for n in "${sizes[@]}"; do
  printf '%s\t%s\t%s\t%s\t%s\n' "$n" \
    "$(awk -v t="${median_ms[$n]}" -v n="$n" 'BEGIN { print t * 1000 / n }')" \
    "${memory_low[$n]}" "${memory_mid[$n]}" "${memory_high[$n]}"
done >"$BENCH_OUT/scale.dat"
