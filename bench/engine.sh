#!/usr/bin/env bash
# engine.sh - benchmark 6: what vizave.com costs alone, against bare lrzsz
# on the same socat pseudo-terminal pair as bench/transfer.sh:
#
#   6.1 the bed's round trip: a 1029-byte block answered by 1 byte
#       (bench/pingpong.c), the floor under any YMODEM block;
#   6.2 a YMODEM upload of many small files (30 of 1-4 KB) from a sender
#       that is not lrzsz (the engine's own ssb on the caller's side),
#       received by the engine's rsb and by bare rz: the time per file;
#   6.3 the engine's peak resident memory (GNU time's %M) for one small and
#       one large file and for a short and a long batch (ZMODEM, a send list
#       of 50,000 names; and as many files received), each way;
#   6.4 system calls of the node's side (strace -f) per 8 KiB of ZMODEM
#       data and per 1 KiB YMODEM block, the engine alone and bare lrzsz;
#   6.5 a YMODEM download on the line paced to 115200 bps with a receiver
#       that does not wait (the engine's own rsb on the caller's side: rz
#       waits about 3 s a file), against the stop-and-wait bound.
#
# The runs go through bench/transfer_run.sh (modes engine-*, bare-*,
# batch-*, many-*), which checks after each that the files arrived whole.
source "$(dirname "$0")/lib.sh"
bench_init engine

root=$WORK
run="sh $BENCH_DIR/transfer_run.sh"
node=$root/node
mkdir -p "$node/files" "$node/upload" "$root/caller-in" "$root/caller-out" "$root/bare-in" "$root/many"
cp "$ZAPTA_BIN/vizave.com" "$node/vizave.com"
echo "$node/files/BIG.BIN" >"$node/big.lst"
if [ "$BENCH_SHORT" = 1 ]; then
  batch_files=3 batch_rounds=1 ping_count=200
  small=200000 large=2000000 y_large=2000000 few=20 many=200
  z_traced=2000000 y_traced=200000
else
  batch_files=${BENCH_BATCH_FILES:-30} batch_rounds=${BENCH_BATCH_ROUNDS:-2} ping_count=4000
  small=2000000 large=${BENCH_MEMORY_LARGE:-200000000} y_large=20000000
  few=500 many=${BENCH_MEMORY_MANY:-50000}
  z_traced=20000000 y_traced=2000000
  export ZAPTA_BENCH_LIMIT=${ZAPTA_BENCH_LIMIT:-900}
fi
head -c "$large" /dev/urandom >"$root/random"
start_line "$root"
CLEANUPS=("$run clean $root" "${CLEANUPS[@]}")
: >"$root/stalls"
: >"$root/failures"
prepare="$run clean $root"
export ZAPTA_BENCH_MEASURE_TOOL=$TOOLS/measure

# --- 6.1 the bed's round trip
note "round trip of a 1029-byte block on the bed"
$run clean "$root"
# (the peer is stopped after: it would read the next caller's bytes)
timeout 60 socat -t 0.05 "FILE:$root/line-b,raw,echo=0" \
  "EXEC:$TOOLS/pingpong peer 1029,pipes" >/dev/null 2>&1 &
peer=$!
sleep 0.1
exchange=$(timeout 60 "$TOOLS/pingpong" node "$root/line-a" "$ping_count" 1029)
exchange_us=$(awk -v x="$exchange" 'BEGIN { printf "%.0f", x * 1e6 }')
kill "$peer" 2>/dev/null || true
wait "$peer" 2>/dev/null || true
$run clean "$root"

# --- 6.2 many small YMODEM uploads
: >"$root/batch.names" >"$root/batch.lst"
batch_bytes=0
for ((i = 1; i <= batch_files; i++)); do
  name=$(printf 'f%02d.bin' "$i")
  size=$((1024 + (i * 1543) % 3072))
  head -c "$size" /dev/urandom >"$root/caller-out/$name"
  echo "$name" >>"$root/batch.names"
  echo "$root/caller-out/$name" >>"$root/batch.lst"
  batch_bytes=$((batch_bytes + size))
done
batch_blocks=$(awk -v n="$batch_files" -v b="$batch_bytes" 'BEGIN { print int(b / 1024 + n * 0.5) }')
# The YMODEM peer on Debian's python3-xmodem, as the interoperability
# tests have it (tests/support/ymodem_peer.py, or on the interop branch).
python_peer=
if /usr/bin/python3 -c 'import xmodem' 2>/dev/null; then
  if [ -f "$BENCH_DIR/../tests/support/ymodem_peer.py" ]; then
    cp "$BENCH_DIR/../tests/support/ymodem_peer.py" "$root/ymodem_peer.py" && python_peer=yes
  elif git -C "$BENCH_DIR" show interop:tests/support/ymodem_peer.py >"$root/ymodem_peer.py" 2>/dev/null; then
    python_peer=yes
  fi
fi
batch_modes=(batch-engine-get batch-bare-get)
[ -n "$python_peer" ] && batch_modes+=(batch-python-get)
batch_commands=()
for mode in "${batch_modes[@]}"; do
  note "checking $mode"
  $run clean "$root"
  BENCH_PROTO=y $DETACHED $run $mode "$root" || { echo "FAIL engine: $mode failed" >&2; exit 1; }
  batch_commands+=("ZAPTA_BENCH_MEASURE=\$MEASURE BENCH_PROTO=y $run $mode $root")
done
paired batch "$batch_rounds" "$prepare" "${batch_commands[@]}"
$run clean "$root"
batch_engine_s=$(column_median batch 0 '$1')
batch_bare_s=$(column_median batch 1 '$1')
[ -n "$python_peer" ] && batch_python_s=$(column_median batch 2 '$1')
# The time per file, and what is left of it once the data blocks are paid
# at the bed's round trip (each file's last block is padded: half a block
# more a file, on average).
per_file() {
  awk -v t="$1" -v n="$batch_files" -v blocks="$batch_blocks" -v x="$exchange" \
    'BEGIN { printf "%.4f", (t - blocks * x) / n }'
}
batch_engine_file=$(per_file "$batch_engine_s")
batch_bare_file=$(per_file "$batch_bare_s")
[ -n "$python_peer" ] && batch_python_file=$(per_file "$batch_python_s")

# --- 6.3 peak resident memory
peak_of() {  # peak_of PROTO MODE: the engine's peak resident memory, KiB
  local file=$root/peak.$1.$2
  rm -f "$file"
  $run clean "$root"
  ZAPTA_BENCH_PEAK=$file BENCH_PROTO=$1 $DETACHED $run "$2" "$root" >/dev/null 2>&1 ||
    { echo "FAIL engine: $2 ($1) failed" >&2; exit 1; }
  $run clean "$root"
  tail -1 "$file"
}
sized() {  # sized BYTES: BIG.BIN of BYTES bytes on both sides
  head -c "$1" "$root/random" >"$node/files/BIG.BIN"
  cp "$node/files/BIG.BIN" "$root/caller-out/BIG.BIN"
}
files_of() {  # files_of N: N files of 64 bytes in ROOT/many, listed
  find "$root/many" -mindepth 1 -delete
  (cd "$root/many" && head -c $(($1 * 64)) /dev/urandom | split -a 6 -d -b 64 - m)
  find "$root/many" -type f | sort >"$root/many.lst"
  printf 'cd %s && exec sz -q -b --try-8k --start-8k m*\n' "$root/many" >"$root/many_sz.sh"
}
declare -A peak
sized "$small"
for p in z y; do for w in send get; do
  note "memory: $p $w $small bytes"; peak[$p-$w-small]=$(peak_of $p engine-$w)
done; done
sized "$large"
for w in send get; do note "memory: z $w $large bytes"; peak[z-$w-large]=$(peak_of z engine-$w); done
sized "$y_large"
for w in send get; do note "memory: y $w $y_large bytes"; peak[y-$w-large]=$(peak_of y engine-$w); done
files_of "$few"
for w in send get; do note "memory: $few files, $w"; peak[$w-few]=$(peak_of z many-$w); done
many_started=$SECONDS
files_of "$many"
for w in send get; do
  note "memory: $many files, $w"; t0=$SECONDS; peak[$w-many]=$(peak_of z many-$w)
  printf -v "many_s_$w" %s $((SECONDS - t0))
done
find "$root/many" -mindepth 1 -delete

# --- 6.4 system calls
# calls MODE BYTES PROTO: the node's side's system calls in one untimed
# run: "total NAME:COUNT NAME:COUNT ..." (the five most frequent).
calls() {
  local trace=$root/trace
  rm -f "$trace"
  $run clean "$root"
  ASAN_OPTIONS=$SANITIZER_TRACED ZAPTA_BENCH_TRACE=$trace BENCH_PROTO=$3 $DETACHED \
    $run "$1" "$root" >/dev/null 2>&1 || { echo "FAIL engine: traced $1 failed" >&2; exit 1; }
  $run clean "$root"
  awk '$2 ~ /^[a-z_0-9]+\(/ { call = $2; sub(/\(.*/, "", call); n[call]++; total++ }
    END {
      printf "%d", total
      for (k = 0; k < 5; k++) {
        best = ""; for (c in n) if (best == "" || n[c] > n[best]) best = c
        if (best == "") break
        printf " %s:%d", best, n[best]; delete n[best]
      }
      printf "\n"
    }' "$trace"
  rm -f "$trace"
}
declare -A trace
sized "$z_traced"
for w in send get; do for m in engine bare; do
  note "tracing z $m-$w"; trace[z-$m-$w]=$(calls "$m-$w" "$z_traced" z)
done; done
sized "$y_traced"
for w in send get; do for m in engine bare; do
  note "tracing y $m-$w"; trace[y-$m-$w]=$(calls "$m-$w" "$y_traced" y)
done; done

bare_failures=$(grep -c '^bare-\|^batch-bare' "$root/failures" || true)
if grep -v '^bare-\|^batch-bare' "$root/failures" | grep -q .; then
  echo "FAIL engine: runs that did not deliver their files whole:" >&2
  cat "$root/failures" >&2
  exit 1
fi

# --- 6.5 YMODEM download on the paced line, the engine's rsb receiving
cps=11520
if [ "$BENCH_SHORT" = 1 ]; then
  cap_bytes=4000 cap_rounds=1 cap_ping=3
else
  cap_bytes=${BENCH_CAPACITY_BYTES:-290000} cap_rounds=${BENCH_CAPACITY_ROUNDS:-1} cap_ping=40
fi
sized "$cap_bytes"
paired c-y-send-v "$cap_rounds" "$prepare" \
  "BENCH_CALLER=vizave ZAPTA_BENCH_PACE=$cps ZAPTA_BENCH_PACE_TOOL=$TOOLS/paced_line ZAPTA_BENCH_MEASURE=\$MEASURE BENCH_PROTO=y $run engine-send $root" \
  "BENCH_CALLER=vizave ZAPTA_BENCH_PACE=$cps ZAPTA_BENCH_PACE_TOOL=$TOOLS/paced_line ZAPTA_BENCH_MEASURE=\$MEASURE BENCH_PROTO=y $run bare-send $root"
$run clean "$root"
timeout 60 "$TOOLS/paced_line" "$cps" "$root/line-b" "$TOOLS/pingpong" peer 1029 \
  >/dev/null 2>&1 &
peer=$!
sleep 0.1
paced_exchange=$(timeout 60 "$TOOLS/pingpong" node "$root/line-a" "$cap_ping" 1029)
kill "$peer" 2>/dev/null || true
wait "$peer" 2>/dev/null || true
$run clean "$root"
# The bound as in bench/transfer.sh: C, block 0 (128 bytes) and its ACK,
# C, the data blocks with their ACKs, EOT and NAK, EOT and ACK, C, the
# empty block 0 and its ACK.
cap_blocks=$(((cap_bytes + 1023) / 1024))
bound=$(awk -v n="$cap_blocks" -v x="$paced_exchange" -v c="$cps" -v b="$cap_bytes" 'BEGIN {
  rtt = x - 1030 / c; if (rtt < 0) rtt = 0
  bytes = 1 + 134 + 1 + n * 1030 + 2 + 2 + 1 + 134
  printf "%.4f", b / (bytes / c + (n + 5) * rtt) / c }')
cap_engine=$(column_median c-y-send-v 0 "$cap_bytes / \$1 / $cps")
cap_bare=$(column_median c-y-send-v 1 "$cap_bytes / \$1 / $cps")
of_bound=$(awk -v e="$cap_engine" -v b="$bound" 'BEGIN { printf "%.4f", e / b }')
of_bound_bare=$(awk -v e="$cap_bare" -v b="$bound" 'BEGIN { printf "%.4f", e / b }')
if grep -q '^engine-send' "$root/failures"; then
  echo "FAIL engine: paced YMODEM sends that did not deliver:" >&2; cat "$root/failures" >&2; exit 1
fi

# --- the report
per() {  # per TRACE BYTES UNIT: total calls per UNIT bytes of data
  awk -v t="${1%% *}" -v b="$2" -v u="$3" 'BEGIN { printf "%.2f", t / (b / u) }'
}
trace_row() {  # trace_row PROTO WAY BYTES UNIT LABEL
  local e=${trace[$1-engine-$2]} b=${trace[$1-bare-$2]}
  local pe pb
  pe=$(per "$e" "$3" "$4") pb=$(per "$b" "$3" "$4")
  printf -v "calls_$1_$2" %s "$pe"
  printf -v "calls_ratio_$1_$2" %s "$(quotient "$pe" "$pb" 3)"
  printf '| %s | %s | **%s** | %s | %s | %s | %s |\n' "$5" "$3" "$pe" "$pb" \
    "$(quotient "$pe" "$pb" 3)" "${e#* }" "${b#* }"
}
mem_flat() {  # mem_flat A B: 1 when B is within 10 % (and 512 KiB) of A
  is "$2 <= $1 * 1.1 || $2 - $1 <= 512"
}
mem_max=0
for k in "${!peak[@]}"; do [ "${peak[$k]}" -gt "$mem_max" ] && mem_max=${peak[$k]}; done
size_flat=$(is "$(mem_flat "${peak[z-send-small]}" "${peak[z-send-large]}") && $(mem_flat "${peak[z-get-small]}" "${peak[z-get-large]}") && $(mem_flat "${peak[y-send-small]}" "${peak[y-send-large]}") && $(mem_flat "${peak[y-get-small]}" "${peak[y-get-large]}")")
batch_flat=$(is "$(mem_flat "${peak[send-few]}" "${peak[send-many]}") && $(mem_flat "${peak[get-few]}" "${peak[get-many]}")")
mb() { awk -v b="$1" 'BEGIN { print b / 1e6 }'; }
{
  echo "## 6. The engine alone"
  echo
  echo "vizave.com started alone on the node's end of the same socat pair as"
  echo "section 4, against bare lrzsz (\`bench/engine.sh\`). Every run's files"
  echo "were checked on arrival; runs of bare lrzsz that did not deliver: $bare_failures."
  echo
  echo "### 6.1 The bed's round trip"
  echo
  echo "A 1029-byte block written on the node's end and answered by 1 byte from"
  echo "behind socat's pipes (\`bench/pingpong.c\`, $ping_count exchanges): **$exchange_us us**"
  echo "an exchange. This is the floor under every YMODEM-1K block on this bed"
  echo "($(awk -v x="$exchange" 'BEGIN { printf "%.2f", 1024 / x / 1e6 }') MB/s at most)."
  echo
  echo "### 6.2 Many small YMODEM uploads"
  echo
  echo "$batch_files files of 1-4 KB ($batch_bytes bytes, about $batch_blocks blocks of 1 KiB"
  echo "on the line) sent by the engine's own \`ssb\` from the caller's end (a"
  echo "sender that is not lrzsz), received on the node's end by the engine's"
  echo "\`rsb\` and by bare \`rz -q -b --ymodem\`; $batch_rounds interleaved rounds, medians."
  echo "The time per file is the whole run's time (start-up included), less the"
  echo "data blocks at the bed's round trip, over the number of files."
  echo
  echo "| sender | receiver | whole batch, s | per file, s |"
  echo "|---|---|---|---|"
  echo "| vizave.com ssb | vizave.com rsb | $(fmt "$batch_engine_s" 3) | **$batch_engine_file** |"
  [ -n "$python_peer" ] && echo "| \`ymodem_peer.py\` (python3-xmodem $(dpkg-query -W -f '${Version}' python3-xmodem 2>/dev/null)) | vizave.com rsb | $(fmt "$batch_python_s" 3) | **$batch_python_file** |"
  echo "| vizave.com ssb | bare rz | $(fmt "$batch_bare_s" 3) | $batch_bare_file |"
  echo
  echo "Goal: at most 0.05 s a file of overhead."
  echo
  echo "### 6.3 Peak resident memory"
  echo
  echo "GNU time's maximum resident set size of vizave.com (\`/usr/bin/time -f %M\`),"
  echo "KiB, one run each. The batches are ZMODEM, of files of 64 bytes: sent"
  echo "from a send list of as many names, or received from \`sz\` (lrzsz) giving"
  echo "them all on its command line."
  echo
  echo "| transfer | send | receive |"
  echo "|---|---|---|"
  echo "| ZMODEM-8K, one file of $(mb "$small") MB | ${peak[z-send-small]} | ${peak[z-get-small]} |"
  echo "| ZMODEM-8K, one file of $(mb "$large") MB | ${peak[z-send-large]} | ${peak[z-get-large]} |"
  echo "| YMODEM-1K, one file of $(mb "$small") MB | ${peak[y-send-small]} | ${peak[y-get-small]} |"
  echo "| YMODEM-1K, one file of $(mb "$y_large") MB | ${peak[y-send-large]} | ${peak[y-get-large]} |"
  echo "| ZMODEM-8K, a batch of $few files | ${peak[send-few]} | ${peak[get-few]} |"
  echo "| ZMODEM-8K, a batch of $many files | ${peak[send-many]} | ${peak[get-many]} |"
  echo
  echo "Goal: flat in file size and in batch length (the larger within 10 %, or"
  echo "512 KiB, of the smaller). The batch of $many files took ${many_s_send:-?} s to send"
  echo "and ${many_s_get:-?} s to receive."
  echo
  echo "### 6.4 System calls"
  echo
  echo "One untimed run of each under \`strace -f\`, the node's side only (the"
  echo "engine, or bare sz or rz; the caller is not counted): all system calls of"
  echo "the run, start-up included, per 8 KiB of ZMODEM data or per 1 KiB YMODEM"
  echo "block (the file's bytes / 1024), with the most frequent calls."
  echo
  echo "| transfer | bytes | engine's calls per unit | bare lrzsz | engine / bare | engine's most frequent | bare's most frequent |"
  echo "|---|---|---|---|---|---|---|"
  trace_row z send "$z_traced" 8192 "ZMODEM-8K send, per 8 KiB"
  trace_row z get "$z_traced" 8192 "ZMODEM-8K receive, per 8 KiB"
  trace_row y send "$y_traced" 1024 "YMODEM-1K send, per block"
  trace_row y get "$y_traced" 1024 "YMODEM-1K receive, per block"
  echo
  echo "### 6.5 YMODEM download on the paced line, a receiver that does not wait"
  echo
  echo "Section 5's YMODEM download has lrzsz's rz as the receiver, which waits"
  echo "about 1 s before it answers the file's EOT and 1 s more before it asks"
  echo "for the next file, and so shows rz's timers more than the sender. Here"
  echo "the receiver behind the paced line is the engine's own \`rsb\`, and the"
  echo "sender on the node's end the engine's \`ssb\` or bare \`sb -k\`: one file of"
  echo "$cap_bytes bytes, $cap_rounds round(s). The bound is section 5's, from a"
  echo "round trip of $(fmt "$(awk -v x="$paced_exchange" 'BEGIN { print x * 1000 }')" 3) ms a 1029-byte block on this relay: **$bound** of"
  echo "the line's capacity for the whole file."
  echo
  echo "| sender | share of capacity | of the bound |"
  echo "|---|---|---|"
  echo "| vizave.com ssb | **$(fmt "$cap_engine" 4)** | **$of_bound** |"
  echo "| bare sb -k | $(fmt "$cap_bare" 4) | $of_bound_bare |"
  echo
  echo "Goal: within 2 % of the bound (at least 0.98 of it)."
  echo
  if [ -f "$BENCH_DIR/engine_notes.md" ]; then cat "$BENCH_DIR/engine_notes.md"; echo; fi
  echo "Reproduce: \`BENCH_BATCH_ROUNDS=$batch_rounds BENCH_MEMORY_MANY=$many ZAPTA_BIN=build-bench/bin"
  echo "BENCH_OUT=/tmp/out bash bench/engine.sh\`; the batch's rounds are in"
  echo "\`batch.<0 engine, 1 bare>.tsv\`."
  echo
} >"$BENCH_OUT/engine.md"

goal "6.1 bed round trip" "1029-byte block and 1-byte answer (reported)" "$exchange_us us" reported
goal "6.2 YMODEM upload, $batch_files small files" "at most 0.05 s a file (bare rz: $batch_bare_file s)" \
  "$batch_engine_file s${python_peer:+ (python3-xmodem sender: $batch_python_file s)}" \
  "$(verdict "$(is "$batch_engine_file <= 0.05 && ${batch_python_file:-0} <= 0.05")")"
goal "6.3 memory, file size" "peak flat from $(mb "$small") to $(mb "$large") MB (ZMODEM), $(mb "$y_large") MB (YMODEM)" \
  "ZMODEM ${peak[z-send-small]} -> ${peak[z-send-large]} KiB send, ${peak[z-get-small]} -> ${peak[z-get-large]} receive; YMODEM ${peak[y-send-small]} -> ${peak[y-send-large]}, ${peak[y-get-small]} -> ${peak[y-get-large]}" \
  "$(verdict "$size_flat")"
goal "6.3 memory, batch length" "peak flat from $few to $many files" \
  "${peak[send-few]} -> ${peak[send-many]} KiB send, ${peak[get-few]} -> ${peak[get-many]} receive" \
  "$(verdict "$batch_flat")"
goal "6.4 system calls, ZMODEM" "per 8 KiB, engine / bare lrzsz (reported)" \
  "send $calls_z_send ($calls_ratio_z_send of bare), receive $calls_z_get ($calls_ratio_z_get)" reported
goal "6.4 system calls, YMODEM" "per 1 KiB block, engine / bare lrzsz (reported)" \
  "send $calls_y_send ($calls_ratio_y_send of bare), receive $calls_y_get ($calls_ratio_y_get)" reported
goal "6.5 capacity: YMODEM-1K send, the engine's rsb receiving" "at least 0.98 of the stop-and-wait bound ($bound of 11520 bytes/s)" \
  "$of_bound (bare sb: $of_bound_bare)" "$(verdict "$(is "$of_bound >= 0.98")")"
