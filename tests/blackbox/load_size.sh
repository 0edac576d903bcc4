# load_size.sh - a control file of 100 000 Send entries and a transfer log
# of 100 000 records: the output is whole and exact, and the driver's memory
# does not grow with the size.
#
# The same request is run with 1 000, 10 000 and 100 000 entries; the
# stand-in engine keeps a copy of the send list and leaves a transfer log
# with one record per entry. The maximum resident set of each run is taken
# from /usr/bin/time; the largest run may use at most a small fixed amount
# more than the smallest (the driver reads through a fixed buffer and
# writes each line at once, so nothing should grow at all).
source "${ZAPTA_TESTS:?}/support/blackbox.sh" || exit 1
deliverable "${1:?the deliverable to test: zapta8k-g or zapta8k}"
export ZAPTA_PORT1=- LC_ALL=C

# Kilobytes the largest run may use beyond the smallest.
growth_bound_kb=1024

if [ ! -x /usr/bin/time ]; then
  skip "memory against size" "no /usr/bin/time (package time)"
fi

opus="$WORK/opus"
mkdir -p "$opus"
cat >"$opus/vizave.com" <<'EOF'
#!/bin/sh
for a; do
  case $a in L*) log=${a#L} ;; @*) cp "${a#@}" "$SEEN_LIST" ;; esac
done
cp "$ENGINE_LOG" "$log"
EOF
chmod 755 "$opus/vizave.com"

declare -A rss
for n in 1000 10000 100000; do
  # The request, and what each output must be, made by awk.
  awk -v n="$n" -v dir="$opus" 'BEGIN {
    printf "Modem 1 2580 0 0 2580\r\nLog %s/OPUS.LOG\r\n", dir
    printf "Uploads %s/up/\r\nDownloads %s/files/\r\n", dir, dir
    for (i = 1; i <= n; i++) printf "Send /opus/files/f%06d.zip\r\n", i
  }' >"$opus/${PREFIX}01.ctl"
  awk -v n="$n" 'BEGIN { for (i = 1; i <= n; i++) printf "/opus/files/f%06d.zip\r\n", i }' >"$WORK/want.lst"
  awk -v n="$n" 'BEGIN {
    for (i = 1; i <= n; i++) {
      status = (i % 10 == 0) ? "E" : "S"
      printf "%s %d 9600 bps 960 cps 0 errors 0 8192 /opus/files/f%06d.zip -1\r\n", status, i, i
    }
  }' >"$WORK/engine.log"
  awk -v n="$n" 'BEGIN {
    for (i = 1; i <= n; i++) if (i % 10 != 0) printf "Sent /opus/files/f%06d.zip %d\r\n", i, i
  }' >"$WORK/want.result"
  : >"$opus/OPUS.LOG"

  export SEEN_LIST="$WORK/seen.lst" ENGINE_LOG="$WORK/engine.log"
  if [ -x /usr/bin/time ]; then
    (cd "$opus" && timeout 120 /usr/bin/time -f '%M' -o "$WORK/rss" \
      "$ZAPTA_BIN/$PROGRAM" -T1 </dev/null >"$WORK/out" 2>&1)
    rc=$?
    rss[$n]=$(tail -n 1 "$WORK/rss")
  else
    (cd "$opus" && timeout 120 "$ZAPTA_BIN/$PROGRAM" -T1 </dev/null >"$WORK/out" 2>&1)
    rc=$?
  fi
  check "$n entries: exit code" 0 "$rc"
  check "$n entries: nothing printed" "" "$(cat "$WORK/out")"
  check "$n entries: send list exact" same "$(cmp -s "$WORK/seen.lst" "$WORK/want.lst" && echo same)"
  check "$n entries: result file exact" same "$(cmp -s "$opus/${PREFIX}01.log" "$WORK/want.result" && echo same)"
  check "$n entries: one activity line per record" "$n" "$(wc -l <"$opus/OPUS.LOG")"
  check "$n entries: every activity line whole" 0 "$(grep -cvE \
    '^= [0-9]{2} [A-Z][a-z]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} OPUS DL-Zapta8K /opus/files/f[0-9]{6}\.zip \((sent|aborted)\)'$'\r''$' \
    "$opus/OPUS.LOG")"
  check "$n entries: aborted ones" "$((n / 10))" "$(grep -c '(aborted)' "$opus/OPUS.LOG")"
  printf 'size %6d: max resident set %s KiB\n' "$n" "${rss[$n]:-?}"
done

if [ -x /usr/bin/time ]; then
  growth=$((rss[100000] - rss[1000]))
  check "memory grows less than $growth_bound_kb KiB from 1 000 to 100 000 entries" yes \
    "$([ "$growth" -lt "$growth_bound_kb" ] && echo yes || echo "no: $growth KiB")"
fi

finish
