# lib.sh - what the benchmark scripts share: their settings, the compiled
# helpers, hyperfine runs and the statistics taken from them.
#
# Sourced by bash. Inputs, from the environment:
#   ZAPTA_BIN         folder of the built zapta8k-g and vizave.com (needed)
#   BENCH_OUT         folder for the JSON exports, logs and report pieces
#   BENCH_SHORT=1     one run of everything, no warm-up (the CI form)
#   BENCH_STATIC_BIN  folder of a zapta8k-g linked with -static (optional)
#   BENCH_RUNS, BENCH_WARMUP  runs and warm-up runs, instead of each
#                     benchmark's own numbers
#   BENCH_RESUME=1    interleaved comparisons already complete in BENCH_OUT
#                     are kept, not run again
# Every benchmark writes its report section to $BENCH_OUT/<name>.md and one
# line per goal to $BENCH_OUT/goals.txt: name|goal|measured|verdict.
set -euo pipefail

BENCH_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
: "${ZAPTA_BIN:?ZAPTA_BIN must name the folder of the built programs}"
ZAPTA_BIN=$(cd "$ZAPTA_BIN" && pwd)
BENCH_OUT=${BENCH_OUT:-$PWD/bench-out}
mkdir -p "$BENCH_OUT"
BENCH_OUT=$(cd "$BENCH_OUT" && pwd)
BENCH_SHORT=${BENCH_SHORT:-0}
BENCH_STATIC_BIN=${BENCH_STATIC_BIN:-}
TOOLS=$BENCH_OUT/tools

if [ "$BENCH_SHORT" = 1 ]; then
  RUNS=1
  WARMUP=0
else
  RUNS=${BENCH_RUNS:-20}
  WARMUP=${BENCH_WARMUP:-3}
fi

# The month names and the number formats of the C locale, for the driver
# and awk alike; no port device is probed (a line that is not a terminal
# leaves the control file's rate, as for a telnet BBS).
export LC_ALL=C
export ZAPTA_PORT1=/dev/null

# Under AddressSanitizer (the sanitizer build's tests run these too) the
# leak check cannot run under strace, and the sanitizer's run-time refuses
# to come after faketime's preloaded library; both are told to let be.
SANITIZER_TRACED=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
SANITIZER_PRELOADED=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0

# Put in front of every run of the driver outside hyperfine: a session of
# its own, so that no run finds a terminal to clear and draw its banner on.
DETACHED="setsid -w"

# bench_init NAME: a fresh work folder $WORK, removed at exit.
bench_init() {
  BENCH_NAME=$1
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/zapta-bench-$1.XXXXXX")
  trap 'bench_cleanup' EXIT
  build_tools
}

CLEANUPS=()
bench_cleanup() {
  local step
  for step in "${CLEANUPS[@]}"; do eval "$step" || true; done
  rm -rf "$WORK"
}

# build_tools: the stand-in engine, compiled the way Debian builds a
# program (-O2, against the shared C library), the spawn-only floor,
# linked -static so that nothing starts faster, and the helpers that time
# a command (measure) and pace a line (paced_line).
build_tools() {
  mkdir -p "$TOOLS"
  local name flags
  for name in standin_engine spawn_only measure paced_line pingpong; do
    flags=
    [ "$name" = spawn_only ] && flags=-static
    if [ ! -x "$TOOLS/$name" ] || [ "$BENCH_DIR/$name.c" -nt "$TOOLS/$name" ]; then
      cc -O2 -Wall -Wextra $flags -o "$TOOLS/$name" "$BENCH_DIR/$name.c"
    fi
  done
  # The floor program is built as the driver is: g++, -O2 -g, C++20, the
  # shared C library and nothing else at run time.
  if [ ! -x "$TOOLS/floor" ] || [ "$BENCH_DIR/floor.cc" -nt "$TOOLS/floor" ]; then
    g++ -O2 -g -std=c++20 -Wall -Wextra -o "$TOOLS/floor" "$BENCH_DIR/floor.cc"
  fi
}

# cheap: many runs for commands of a few milliseconds.
cheap() {
  if [ "$BENCH_SHORT" != 1 ]; then
    RUNS=${BENCH_RUNS:-100}
    WARMUP=${BENCH_WARMUP:-10}
  fi
}

# note TEXT: a progress line on standard error.
note() { echo "  [$BENCH_NAME ${SECONDS}s] $*" >&2; }

# hyper NAME ARGS...: one hyperfine run of the commands in ARGS, side by
# side, in a new session (so no run has a controlling terminal to draw
# on), exported to $BENCH_OUT/NAME.json, its report in NAME.txt.
hyper() {
  local name=$1
  shift
  note "timing $name ($RUNS runs)"
  if ! setsid -w hyperfine -N --style basic --runs "$RUNS" --warmup "$WARMUP" \
    --export-json "$BENCH_OUT/$name.json" "$@" >"$BENCH_OUT/$name.txt" 2>&1; then
    echo "hyperfine failed for $name:" >&2
    tail -20 "$BENCH_OUT/$name.txt" >&2
    return 1
  fi
}

# stats NAME INDEX: "median q1 q3 min max runs" of result INDEX (from 0)
# of NAME.json, times in milliseconds.
stats() {
  jq -r --argjson i "$2" '
    .results[$i].times | sort | length as $n |
    def at(q): .[((($n - 1) * q) | floor)];
    [((if $n % 2 == 1 then .[($n - 1) / 2] else (.[$n / 2 - 1] + .[$n / 2]) / 2 end) * 1000),
     (at(0.25) * 1000), (at(0.75) * 1000), (.[0] * 1000), (.[$n - 1] * 1000), $n]
    | map(tostring) | join(" ")' "$BENCH_OUT/$1.json"
}

# median NAME INDEX: the median in milliseconds.
median() { stats "$1" "$2" | cut -d' ' -f1; }

# fmt VALUE [DIGITS]: a number with DIGITS decimals (2 by default).
fmt() { awk -v v="$1" -v d="${2:-2}" 'BEGIN { printf "%.*f", d, v }'; }

# quotient A B [DIGITS]: A / B.
quotient() { awk -v a="$1" -v b="$2" -v d="${3:-2}" 'BEGIN { printf "%.*f", d, a / b }'; }

# row NAME INDEX LABEL: a Markdown table row: label, median, the middle
# half of the runs, the fastest and slowest, the number of runs.
row() {
  local median q1 q3 min max n
  read -r median q1 q3 min max n <<<"$(stats "$1" "$2")"
  printf '| %s | %s | %s - %s | %s - %s | %s |\n' "$3" "$(fmt "$median" 3)" \
    "$(fmt "$q1" 3)" "$(fmt "$q3" 3)" "$(fmt "$min" 3)" "$(fmt "$max" 3)" "$n"
}

TABLE_HEAD='| command | median ms | middle half ms | fastest - slowest ms | runs |
|---|---|---|---|---|'

# goal NAME GOAL MEASURED VERDICT: one line of the summary of goals.
goal() { printf '%s|%s|%s|%s\n' "$1" "$2" "$3" "$4" >>"$BENCH_OUT/goals.txt"; }

# verdict TRUE_OR_FALSE: "met" or "not met" from an awk condition's value.
verdict() { if [ "$1" = 1 ]; then echo met; else echo "not met"; fi; }

# is AWK_CONDITION: prints 1 when the condition holds, else 0.
is() { awk "BEGIN { print ($1) ? 1 : 0 }"; }

# same_files NAME A B: fails, saying so, when the two files differ.
same_files() {
  if ! cmp -s "$2" "$3"; then
    echo "FAIL $BENCH_NAME: $1 differ ($2, $3)" >&2
    diff <(od -c "$2" | head -20) <(od -c "$3" | head -20) >&2 || true
    return 1
  fi
}

# start_line ROOT: a socat pseudo-terminal pair ROOT/line-a, ROOT/line-b,
# stopped when the benchmark ends.
start_line() {
  local root=$1
  socat "pty,raw,echo=0,link=$root/line-a" "pty,raw,echo=0,link=$root/line-b" \
    2>/dev/null &
  local pid=$!
  CLEANUPS+=("kill $pid")
  local _
  for _ in $(seq 100); do
    [ -e "$root/line-a" ] && [ -e "$root/line-b" ] && return 0
    sleep 0.05
  done
  echo "the pseudo-terminal pair did not appear" >&2
  return 1
}

# paired NAME ROUNDS PREPARE COMMAND...: interleaved rounds. Each round
# runs every COMMAND once, in an order that rotates from round to round
# (round r starts with command r mod n), each after PREPARE. A command is
# a string run by eval with $MEASURE set to $BENCH_OUT/NAME.<index>.tsv;
# it appends one line to that file per run (bench/measure.c does), so line
# r of every file belongs to round r.
paired() {
  local name=$1 rounds=$2 prepare=$3
  shift 3
  local commands=("$@") n=$# r k i
  # BENCH_RESUME=1 keeps a comparison whose rounds are all there already,
  # each run ended well (a run cut short goes on where it stopped).
  if [ "${BENCH_RESUME:-0}" = 1 ]; then
    local whole=1
    for ((i = 0; i < n; i++)); do
      [ "$(awk '$4 == 0' "$BENCH_OUT/$name.$i.tsv" 2>/dev/null | wc -l)" -ge "$rounds" ] || whole=0
    done
    if [ "$whole" = 1 ]; then
      note "keeping $name: its $rounds rounds are there"
      return 0
    fi
  fi
  rm -f "$BENCH_OUT/$name".*.tsv
  note "timing $name: $rounds interleaved rounds of $n commands"
  for ((r = 0; r < rounds; r++)); do
    for ((k = 0; k < n; k++)); do
      i=$(((k + r) % n))
      eval "$prepare"
      MEASURE=$BENCH_OUT/$name.$i.tsv
      if ! eval "${commands[$i]}"; then
        echo "FAIL $BENCH_NAME: $name command $i failed in round $r: ${commands[$i]}" >&2
        return 1
      fi
    done
  done
}

# round_ratios NAME A B EXPRESSION: "median min q1 q3 max n" of the per-
# round ratios of commands A and B of paired run NAME. EXPRESSION is an
# awk expression of a[] and b[], the fields of one round's lines
# (1 wall s, 2 user s, 3 system s), e.g. "b[1] / a[1]".
round_ratios() {
  paste -d' ' "$BENCH_OUT/$1.$2.tsv" "$BENCH_OUT/$1.$3.tsv" | awk '
    { for (i = 1; i <= 4; i++) { a[i] = $i; b[i] = $(i + 4) }
      v[NR] = eval_ratio() }
    function eval_ratio() { return '"$4"' }
    END {
      n = NR
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
      med = n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
      printf "%.3f %.3f %.3f %.3f %.3f %d\n", med, v[1], v[int((n - 1) * 0.25) + 1], v[int((n - 1) * 0.75) + 1], v[n], n
    }'
}

# column_median NAME INDEX EXPRESSION: the median over the rounds of an awk
# expression of one command's fields $1 (wall s), $2 (user s), $3 (system s).
column_median() {
  awk '{ v[NR] = '"$3"' }
    END {
      n = NR
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
      printf "%.6f\n", n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    }' "$BENCH_OUT/$1.$2.tsv"
}
