#!/usr/bin/env bash
# charts.sh - draws the benchmarks' PNG charts with gnuplot from the data
# files the benchmarks leave in $BENCH_OUT (overhead.dat, scale.dat,
# transfer.dat).
#
#   bash bench/charts.sh OUT_DIR
#
# Writes OUT_DIR/bench-overhead.png, bench-scale.png and bench-transfer.png.
set -euo pipefail
out=$1
data=${BENCH_OUT:?BENCH_OUT must name the folder of the benchmark data}
mkdir -p "$out"
term='set terminal pngcairo size 900,520 font "DejaVu Sans,11" noenhanced'
if ! gnuplot -e 'set terminal pngcairo' -e 'exit' 2>/dev/null; then
  term='set terminal png size 900,520 noenhanced'  # gnuplot without cairo
fi

gnuplot <<PLOT
$term
set datafile separator "\t"
set grid ytics
set key top left

# 1. the driver against the engine alone and the spawn-only floor
set output "$out/bench-overhead.png"
set title "1. Driver overhead: a 2-entry request with the stand-in engine"
set ylabel "time per request, ms (median; bars: middle half of the runs)"
set xlabel "command"
set yrange [0:*]
set style fill solid 0.6 border -1
set boxwidth 0.6
set xtics scale 0 rotate by -12 font ",9"
set bmargin 6
unset key
plot "$data/overhead.dat" using 0:2:xtic(1) with boxes lc rgb "#4477aa", \
     "" using 0:2:3:4 with yerrorbars lc rgb "black" pt 0 lw 1.5
set xtics norotate font ""
set bmargin

# 3. time per record and peak memory against the number of records
set output "$out/bench-scale.png"
set title "3. Scale: zapta8k-g with the stand-in engine"
set xlabel "records in the request (Send entries and transfer-log lines)"
set logscale x
set xrange [400:250000]
set ylabel "time per record, us (median)"
set y2label "peak resident memory, KiB (median; bars: least - most)"
set yrange [0:*]
set y2range [0:*]
set ytics nomirror
set y2tics
set key bottom left
set style fill empty
plot "$data/scale.dat" using 1:2 axes x1y1 with linespoints lw 2 pt 7 \
       lc rgb "#4477aa" title "time per record (left axis)", \
     "" using 1:4:3:5 axes x1y2 with yerrorlines lw 2 pt 5 lc rgb "#cc6677" \
       title "peak memory (right axis)"
unset logscale x
set xrange [*:*]
unset y2label
unset y2tics
set ytics mirror

# 4. throughput through the driver and engine against bare lrzsz
set output "$out/bench-transfer.png"
set title "4. Real transfers over a pseudo-terminal pair, MB/s (Z: ZMODEM-8K, Y: YMODEM-1K; send: the node sends)"
set xlabel "transfer"
set ylabel "throughput, MB/s (10^6 bytes per second, median; log scale)"
set logscale y
set yrange [0.2:*]
set xtics rotate by -30
set style data histogram
set style histogram clustered gap 1
set style fill solid 0.6 border -1
set boxwidth 0.9
set key below
plot "$data/transfer.dat" using 2:xtic(1) title "vizave.com alone" lc rgb "#4477aa", \
     "" using 3 title "driver + vizave.com" lc rgb "#88ccee", \
     "" using 4 title "bare sz / rz" lc rgb "#ddcc77"
PLOT
