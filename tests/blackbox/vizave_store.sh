# vizave_store.sh - what the engine tells the caller about an upload is
# true: a file is confirmed only once it is stored, room is checked before
# the data comes, taken names never leave an upload without one, and a
# session takes a bounded number of files.
#
# The room cases run the engine in a private mount namespace whose upload
# directory is a 1 MiB tmpfs (root only; skipped by name otherwise). The
# caller is the real lrzsz over a pty pair; each row gives the files it
# sends, what fills the disk first, the reserve, and what must be logged
# and left in the upload directory.
source "$ZAPTA_TESTS/support/blackbox.sh"
source "$ZAPTA_TESTS/support/vizave.bash"
require_tools
UP="$OPUS/upload"

listing() { (cd "$UP" && LC_ALL=C ls -A | tr '\n' ' '); }

# engine_in_tmpfs FILL-KB ARGS...: the engine with $UP a fresh 1 MiB tmpfs,
# FILL-KB of it taken by a file first ("full": all of it); sets RC, and
# LISTING to the upload directory's names as the engine left them.
engine_in_tmpfs() {
  local fill=$1
  shift
  unshare -m --propagation private bash -c '
    up=$1 fill=$2 out=$3 engine=$4
    shift 4
    mount -t tmpfs -o size=1m tmpfs "$up" || exit 99
    if [ "$fill" = full ]; then head -c 2M /dev/zero >"$up/filler" 2>/dev/null
    elif [ "$fill" != 0 ]; then head -c "${fill}K" /dev/zero >"$up/filler"; fi
    cd "$up/.." && ZAPTA_PORT1="$out/a" timeout -k 10 60 "$engine" "$@" \
      2>"$out/engine.err"
    echo $? >"$out/rc"
    (cd "$up" && LC_ALL=C ls -A | grep -v "^filler$" | tr "\n" " ") >"$out/listing"
    for f in "$up"/*; do
      [ "${f##*/}" = filler ] || cp "$f" "$out/kept.${f##*/}"
    done
  ' tiny "$UP" "$fill" "$WORK" "$ENGINE" "$@"
  RC=$(cat "$WORK/rc")
  LISTING=$(cat "$WORK/listing")
}

if [ "$(id -u)" -ne 0 ] || ! unshare -m --propagation private true 2>/dev/null; then
  skip "uploads into a small disk" "needs root and mount namespaces"
else
  # word | sender | files (name:KiB ...) | fill | reserve KiB | log | left |
  # what the caller's sz must say (a file declined, or the batch cancelled)
  while IFS='|' read -r word sender files fill reserve want left told; do
    fresh_dirs
    names=()
    for entry in $files; do
      head -c "$((${entry#*:} * 1024))" /dev/urandom >"$FAR/${entry%:*}"
      names+=("${entry%:*}")
    done
    read -r -a sz_argv <<<"$sender"
    start_line
    far "$FAR" "${sz_argv[@]}" "${names[@]}"
    VIZAVE_RESERVE_KB=$reserve engine_in_tmpfs "$fill" p1 s38400 \
      Lxfer01.log "$word" f "$UP/."
    wait_far
    stop_line
    what="$word $files, disk $fill, reserve $reserve"
    check "$what: the caller was told" 1 \
      "$(tr '\r' '\n' <"$WORK/far.err" | grep -c "$told")"
    check "$what: log" "${want//\$UP/$UP}" "$(log_summary | tr '\n' ',' | sed 's/,$//')"
    check "$what: upload directory" "$left" "$LISTING"
    # Every file the caller was told is stored is in the directory whole.
    for name in $left; do
      check "$what: $name whole" same \
        "$(cmp -s "$FAR/$name" "$WORK/kept.$name" && echo same || echo differs)"
      rm -f "$WORK/kept.$name"
    done
  done <<'ROWS'
rmb|sz -b|a.bin:20|full|0|E 0 $UP/a.bin||skipped: a.bin
rsb|sz --ymodem -b|a.bin:20|full|0|E 0 $UP/a.bin||Transfer incomplete
rmb|sz -b|a.bin:600 b.bin:600 c.bin:10|0|0|R 614400 $UP/a.bin,E 0 $UP/b.bin,R 10240 $UP/c.bin|a.bin c.bin |skipped: b.bin
rmb|sz -b|a.bin:600 c.bin:10|0|512|E 0 $UP/a.bin,R 10240 $UP/c.bin|c.bin |skipped: a.bin
rsb|sz --ymodem -b|a.bin:600 b.bin:600 c.bin:10|0|0|R 614400 $UP/a.bin,E 0 $UP/b.bin|a.bin |Transfer incomplete
ROWS
fi

# Every numbered form of a name taken (x, x.1 ... x.999): the upload still
# gets one, x.N with nine random digits, and nothing is replaced.
fresh_dirs
printf 'old\n' >"$UP/x"
for i in $(seq 999); do printf 'old\n' >"$UP/x.$i"; done
printf 'mine\n' >"$FAR/x"
start_line
far "$FAR" sz -b -q x
engine p1 s38400 Lxfer01.log rmb f "$UP/."
wait_far
stop_line
stored=$(tr -d '\r' <"$OPUS/xfer01.log" | awk '{print $1, $11}')
check "all numbered names taken: exit" 0 "$RC"
check "all numbered names taken: the caller's sz" 0 "$FAR_RC"
check "all numbered names taken: a random form" yes \
  "$([[ $stored =~ ^R\ $UP/x\.[1-9][0-9]{8}$ ]] && echo yes)"
check "all numbered names taken: stored whole" mine "$(cat "${stored#R }" 2>/dev/null)"
check "all numbered names taken: the others kept" "1000 old" \
  "$(cat "$UP/x" "$UP"/x.[0-9] "$UP"/x.[0-9][0-9] "$UP"/x.[0-9][0-9][0-9] | uniq -c | awk '{print $1, $2}')"

# A bound on the files of one session: past it a file is declined (ZMODEM
# skips it and the batch ends as the caller ends it; YMODEM can only
# cancel), logged E, and nothing of it is made.
# word | sender | log
while IFS='|' read -r word sender want; do
  fresh_dirs
  for n in 1 2 3; do printf 'file %s\n' "$n" >"$FAR/f$n"; done
  read -r -a sz_argv <<<"$sender"
  start_line
  far "$FAR" "${sz_argv[@]}" f1 f2 f3
  VIZAVE_MAX_FILES=2 engine p1 s38400 Lxfer01.log "$word" f "$UP/."
  wait_far
  stop_line
  check "$word file bound: exit" 1 "$RC"
  check "$word file bound: log" "${want//\$UP/$UP}" \
    "$(log_summary | tr '\n' ',' | sed 's/,$//')"
  check "$word file bound: stored" "f1 f2 " "$(listing)"
  check "$word file bound: said why" 1 \
    "$(grep -c 'more than 2 files came in one session' "$WORK/engine.err")"
done <<'ROWS'
rmb|sz -b -q|R 7 $UP/f1,R 7 $UP/f2,E 0 $UP/f3
rsb|sz --ymodem -b -q|R 7 $UP/f1,R 7 $UP/f2,E 0 $UP/f3
ROWS

finish
