#!/usr/bin/env bash
# codec.sh - the ZMODEM codec and the CRCs in isolation: runs codec_bench
# (bench/codec.cc, built beside the programs in $ZAPTA_BIN) pinned to one
# processor, and writes its section (10) to $BENCH_OUT/codec.md and its
# goal lines to $BENCH_OUT/goals.txt. How the codec gets there is kept by
# hand in bench/codec_notes.md.
#
# From the environment: BENCH_CODEC_ROUNDS (30; 3 with BENCH_SHORT=1),
# BENCH_CODEC_CPU (the processor to pin to: the last one by default).
source "$(dirname "$0")/lib.sh"
bench_init codec
program=$ZAPTA_BIN/codec_bench
[ -x "$program" ] || { echo "FAIL codec: $program is not built" >&2; exit 1; }
if [ "$BENCH_SHORT" = 1 ]; then rounds=3; else rounds=${BENCH_CODEC_ROUNDS:-30}; fi
cpu=${BENCH_CODEC_CPU:-$(($(nproc) - 1))}
pin=
command -v taskset >/dev/null && pin="taskset -c $cpu"
note "codec_bench, $rounds rounds${pin:+, on processor $cpu}"
out=$BENCH_OUT/codec.txt
$pin "$program" "$rounds" >"$out"

# figure NAME: "fastest median" of the line that starts with NAME.
figure() {
  awk -v n="$1" 'index($0, n) == 1 && /ns\/byte/ { print $(NF - 4), $(NF - 1); exit }' "$out"
}
path=$(sed -n "s/^the engine's path: //p" "$out")
path=${path:-default}
read -r crc32 crc32m <<<"$(figure "CRC-32 ")"
read -r crc16 crc16m <<<"$(figure "CRC-16 ")"
read -r enc encm <<<"$(figure "encoder (escape + CRC-32), $path ")"
read -r dec decm <<<"$(figure "reader (unescape + CRC-32), $path ")"
through=$(sed -n 's/^CRC-32 through libdeflate: //p' "$out")
[ "$through" = yes ] && crc32_by=libdeflate || crc32_by="eight tables"
[ -n "$crc32" ] && [ -n "$enc" ] && [ -n "$dec" ] ||
  { echo "FAIL codec: codec_bench gave no figures" >&2; cat "$out" >&2; exit 1; }

# others KIND: every other path's fastest figure, "SSE2 0.37, portable 1.48".
others() {
  awk -v k="$1" -v p="$path" 'index($0, k) == 1 {
      split($0, part, ", "); split(part[2], w, " "); name = w[1]
      if (name != p) { printf "%s%s %s", sep, name, $(NF - 4); sep = ", " } }' "$out"
}
# rest PREFIX: the other CRC lines' fastest figures, "tables (8 a step) 0.575".
rest() {
  awk -v k="$1" 'index($0, k) == 1 {
      name = substr($0, length(k) + 1); sub(/ +[0-9.]+ ns\/byte.*/, "", name)
      printf "%s%s %s", sep, name, $(NF - 4); sep = ", " }' "$out"
}
flags=$(grep -m1 '^flags' /proc/cpuinfo)
has() { [[ " $flags " == *" $1 "* ]] && printf '%s' "${2:-$1}, "; }
features=$(has sse2 SSE2; has avx2 AVX2; has avx512f AVX-512; has pclmulqdq PCLMULQDQ; has vpclmulqdq VPCLMULQDQ)
deflate=$(dpkg-query -W -f '${Version}' libdeflate0 2>/dev/null || echo '?')
{
  echo "## 10. The ZMODEM codec in isolation"
  echo
  echo "\`bench/codec.cc\` (built by CMake as \`codec_bench\`; run by \`bench/codec.sh\`"
  echo "as \`${pin:+$pin }codec_bench $rounds\`) times the CRCs, the encoder (escaping and"
  echo "CRC-32, whole 8 KiB subpackets through \`AppendSubpacket\`) and the reader"
  echo "(unescaping and CRC-32, the encoded stream taken 4 KiB at a time as the"
  echo "receiving machine takes it: \`ZReadDataRun\`, then \`ZReadByte\`) on random"
  echo "data: 256 KiB, about what a sender holds in its caches, 32 times a round,"
  echo "$rounds rounds, in the thread's own CPU time (the time other work had the"
  echo "processor is left out); the fastest round and the median. The encoder"
  echo "and the reader are timed on each path the CPU has; the goals are the"
  echo "engine's own path, the one it picks at run time ($path here)."
  echo
  echo "CPU: $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'), $(nproc) processors;"
  echo "${features%, }; libdeflate $deflate. Load average $(cut -d' ' -f1-3 /proc/loadavg) at the end."
  echo
  echo "| figure | goal | fastest (median), ns/byte | other paths: fastest, ns/byte | verdict |"
  echo "|---|---|---|---|---|"
  echo "| CRC-32, 8 KiB pieces | <= 0.12 | **$crc32** ($crc32m), $crc32_by | $(rest "CRC-32, ") | **$(verdict "$(is "$crc32 <= 0.12")")** |"
  echo "| CRC-16, 1 KiB pieces | (measure, keep what wins) | **$crc16** ($crc16m), eight tables | $(rest "CRC-16, ") | kept |"
  echo "| encoder (escape + CRC-32) | <= 0.35 | **$enc** ($encm), $path | $(others "encoder ") | **$(verdict "$(is "$enc <= 0.35")")** |"
  echo "| reader (unescape + CRC-32) | <= 0.6 | **$dec** ($decm), $path | $(others "reader ") | **$(verdict "$(is "$dec <= 0.6")")** |"
} >"$BENCH_OUT/codec.md"
goal "10. CRC-32 in isolation" "at most 0.12 ns/byte" "$crc32 ns/byte ($crc32_by)" "$(verdict "$(is "$crc32 <= 0.12")")"
goal "10. ZMODEM encoder in isolation" "at most 0.35 ns/byte" "$enc ns/byte ($path)" "$(verdict "$(is "$enc <= 0.35")")"
goal "10. ZMODEM reader in isolation" "at most 0.6 ns/byte" "$dec ns/byte ($path)" "$(verdict "$(is "$dec <= 0.6")")"
cat "$BENCH_OUT/codec.md"
