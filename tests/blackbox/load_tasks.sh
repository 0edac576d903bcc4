# load_tasks.sh - 50 tasks of one BBS at once, in one directory, all
# appending to one activity log.
#
# Tasks 1 to 50 (odd ones zapta8k-g, even ones zapta8k) each send five
# files of their own. Every stand-in engine waits until all 50 are running,
# then writes its own transfer log, so that the drivers report at the same
# time. Afterwards each task's result file holds exactly its own files, in
# order; the activity log holds one whole line per file, none lost and
# none twice; every task exits 0 and removes its own send list and
# transfer log only.
source "${ZAPTA_TESTS:?}/support/blackbox.sh" || exit 1
export ZAPTA_PORT1=- LC_ALL=C

tasks=50
files=20
opus="$WORK/opus"
mkdir -p "$opus"
: >"$opus/OPUS.LOG"
export BARRIER="$WORK/barrier"
mkdir "$BARRIER"

# The stand-in engine: one S record per listed file, sized by its line
# number, after every task's engine has started (at most 30 s).
cat >"$opus/vizave.com" <<'EOF'
#!/bin/sh
for a; do case $a in L*) log=${a#L} ;; @*) list=${a#@} ;; esac; done
: >"$BARRIER/$log"
i=0
while [ ! -e "$BARRIER/go" ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i + 1)); done
tr -d '\r' <"$list" | awk '{ printf "S %d 9600 bps 960 cps 0 errors 0 8192 %s -1\r\n", NR * 100, $0 }' >"$log.part"
mv "$log.part" "$log"
EOF
chmod 755 "$opus/vizave.com"

prefix() { if [ $(($1 % 2)) -eq 1 ]; then echo EZapta; else echo DZapta; fi; }
program() { if [ $(($1 % 2)) -eq 1 ]; then echo zapta8k-g; else echo zapta8k; fi; }

for t in $(seq "$tasks"); do
  nn=$(printf '%02d' "$t")
  {
    printf 'Modem 1 2580 0 0 2580\r\nLog %s/OPUS.LOG\r\n' "$opus"
    printf 'Uploads %s/up/\r\nDownloads %s/files/\r\n' "$opus" "$opus"
    for f in $(seq "$files"); do printf 'Send /opus/files/t%s-f%s.zip\r\n' "$nn" "$f"; done
  } >"$opus/$(prefix "$t")$nn.ctl"
done

pids=()
for t in $(seq "$tasks"); do
  (cd "$opus" && exec timeout 60 "$ZAPTA_BIN/$(program "$t")" -T"$t" \
    </dev/null >"$WORK/out.$t" 2>&1) &
  pids[t]=$!
done
started=0
for _ in $(seq 300); do
  started=$(find "$BARRIER" -name 'xfer*' | wc -l)
  [ "$started" -ge "$tasks" ] && break
  sleep 0.1
done
check "all engines running at once" "$tasks" "$started"
: >"$BARRIER/go"

for t in $(seq "$tasks"); do
  wait "${pids[t]}"
  rc=$?
  nn=$(printf '%02d' "$t")
  check "task $t: exit code" 0 "$rc"
  check "task $t: nothing printed" "" "$(cat "$WORK/out.$t")"
  want=$(for f in $(seq "$files"); do printf 'Sent /opus/files/t%s-f%s.zip %d\r\n' "$nn" "$f" $((f * 100)); done)
  check "task $t: result file holds its own files" "$want" "$(cat "$opus/$(prefix "$t")$nn.log")"
done

line='^= [0-9]{2} [A-Z][a-z]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} OPUS DL-Zapta8K /opus/files/t[0-9]{2}-f[0-9]+\.zip \(sent\)'$'\r''$'
check "activity log: one line per file" $((tasks * files)) "$(wc -l <"$opus/OPUS.LOG")"
check "activity log: every line whole" 0 "$(grep -cvE "$line" "$opus/OPUS.LOG")"
check "activity log: no file lost or twice" \
  "$(for t in $(seq -w "$tasks"); do for f in $(seq "$files"); do echo "t$t-f$f"; done; done | sort)" \
  "$(grep -oE 't[0-9]{2}-f[0-9]+' "$opus/OPUS.LOG" | sort)"
check "work files removed, requests and results kept" \
  "$((2 * tasks)) 0 0" \
  "$(cd "$opus" && ls ./?Zapta??.ctl ./?Zapta??.log | wc -l) $(ls "$opus" | grep -c '\.lst$') $(ls "$opus" | grep -c '^xfer')"

finish
