# fault_disk_full.sh - a disk that fills while the send list, the result
# file or the activity log is written.
#
# Each case checks the message ("Write : disk full"), the exit code (1) and
# what is left on disk: the bytes that fit are kept, nothing is cleaned up,
# and the engine never runs after a failure before it. A tiny tmpfs in a
# private mount namespace gives a real short write (root only); /dev/full
# as the activity log gives a write that stores nothing (any user). A
# symlink in place of a work file is erased, not written through.
source "${ZAPTA_TESTS:?}/support/blackbox.sh" || exit 1
deliverable "${1:?the deliverable to test: zapta8k-g or zapta8k}"
export ZAPTA_PORT1=- LC_ALL=C

# control FILE LOGPATH ENTRY...: a control file in OPUS's layout.
control() {
  local file=$1 log=$2
  shift 2
  {
    printf 'Modem 1 2580 0 0 2580\r\nLog %s\r\n' "$log"
    printf 'Uploads %s/upload/\r\nDownloads %s/files/\r\n' "$WORK" "$WORK"
    printf '%s\r\n' "$@"
  } >"$file"
}

# record STATUS SIZE NAME: one transfer-log line in the engine's layout.
record() {
  printf '%s %s 9600 bps 960 cps 0 errors 0 8192 %s -1\r\n' "$1" "$2" "$3"
}

# A stand-in engine: notes that it ran, and copies $ENGINE_LOG (when set)
# to $ENGINE_LOG_AT, with the transfer log it was named as a symlink to it,
# so that the log itself takes no room on a full disk.
engine="$WORK/engine.sh"
cat >"$engine" <<'EOF'
#!/bin/sh
for a; do case $a in L*) log=${a#L} ;; esac; done
: >"$ENGINE_RAN"
if [ -n "${ENGINE_LOG:-}" ]; then
  cp "$ENGINE_LOG" "$ENGINE_LOG_AT" && ln -s "$ENGINE_LOG_AT" "$log"
fi
exit 0
EOF
chmod +x "$engine"
export ENGINE_RAN ENGINE_LOG ENGINE_LOG_AT

# Long names, so that a few records fill a page.
long=$(printf 'n%.0s' $(seq 150))
names=()
for i in $(seq -w 100); do names+=("/opus/files/$long-$i.zip"); done
sends=()
for name in "${names[@]}"; do sends+=("Send $name"); done

# run_in DIR OUT: runs the deliverable with -T1 in DIR; OUT/stdout, OUT/rc and
# OUT/listing (the names left in DIR, on one line) tell what happened.
run_in() {
  (cd "$1" && "$ZAPTA_BIN/$PROGRAM" -T1 </dev/null >"$2/stdout" 2>"$2/stderr"
    echo $? >"$2/rc")
  (cd "$1" && find . -mindepth 1 -printf '%P\n' | sort | tr '\n' ' ' >"$2/listing")
}

# is_prefix FILE WHOLE: FILE holds the first bytes of WHOLE, and some.
is_prefix() {
  local size
  size=$(stat -c %s "$1")
  [ "$size" -gt 0 ] && cmp -s -n "$size" "$1" "$2" && echo yes || echo no
}

# --- /dev/full: any user
full_case() {
  local name=$1 dir="$WORK/$1"
  mkdir -p "$dir/node"
  : >"$dir/OPUS.LOG"
  ln -s "$engine" "$dir/node/vizave.com"
  ENGINE_RAN="$dir/ran" ENGINE_LOG="$dir/source.log" ENGINE_LOG_AT="$dir/xfer01.log"
  printf '%s' "$(record S 512 /opus/files/A.ZIP; record S 0 /opus/files/B.ZIP)" >"$dir/source.log"
}

# A work file is never written through a symlink: one in place of the
# send list or the result file (here to /dev/full) is erased and the file
# made in its place, so these runs succeed.
full_case list
control "$WORK/list/node/${PREFIX}01.ctl" "$WORK/list/OPUS.LOG" "Send /opus/files/A.ZIP"
ln -s /dev/full "$WORK/list/node/${PREFIX}01.lst"
run_in "$WORK/list/node" "$WORK/list"
check "symlink as send list: no message" "" "$(cat "$WORK/list/stdout")"
check "symlink as send list: exit code" 0 "$(cat "$WORK/list/rc")"
check "symlink as send list: the engine ran" yes "$([ -e "$WORK/list/ran" ] && echo yes)"
check "symlink as send list: the run's files" \
  "${PREFIX}01.ctl ${PREFIX}01.log vizave.com " "$(cat "$WORK/list/listing")"

full_case result
control "$WORK/result/node/${PREFIX}01.ctl" "$WORK/result/OPUS.LOG" "Send /opus/files/A.ZIP"
ln -s /dev/full "$WORK/result/node/${PREFIX}01.log"
run_in "$WORK/result/node" "$WORK/result"
check "symlink as result file: no message" "" "$(cat "$WORK/result/stdout")"
check "symlink as result file: exit code" 0 "$(cat "$WORK/result/rc")"
check "symlink as result file: a file of its own" regular \
  "$([ -f "$WORK/result/node/${PREFIX}01.log" ] && [ ! -L "$WORK/result/node/${PREFIX}01.log" ] && echo regular)"
check "symlink as result file: its first line" "Sent /opus/files/A.ZIP 512" \
  "$(head -n 1 "$WORK/result/node/${PREFIX}01.log" | tr -d '\r')"

full_case activity
control "$WORK/activity/node/${PREFIX}01.ctl" /dev/full "Send /opus/files/A.ZIP" "Send /opus/files/B.ZIP"
run_in "$WORK/activity/node" "$WORK/activity"
check "/dev/full activity log: message" "Write : disk full" "$(cat "$WORK/activity/stdout")"
check "/dev/full activity log: exit code" 1 "$(cat "$WORK/activity/rc")"
check_file "/dev/full activity log: the result line before it kept" \
  "$WORK/activity/node/${PREFIX}01.log" "Sent /opus/files/A.ZIP 512\r\n"
check "/dev/full activity log: transfer log and send list left" \
  "${PREFIX}01.ctl ${PREFIX}01.log ${PREFIX}01.lst vizave.com xfer01.log " "$(cat "$WORK/activity/listing")"

# --- a tiny tmpfs: root, in a private mount namespace
if [ "$(id -u)" -ne 0 ] || ! unshare -m --propagation private true 2>/dev/null; then
  skip "tmpfs disk full while writing the send list" "needs root and mount namespaces"
  skip "tmpfs disk full while writing the result file" "needs root and mount namespaces"
  skip "tmpfs disk full while writing the activity log" "needs root and mount namespaces"
  finish
  exit
fi

# tiny_disk SIZE DIR FUNCTION: runs FUNCTION with a tmpfs of SIZE bytes
# mounted on DIR, in a mount namespace of its own that ends with it.
tiny_disk() {
  export -f run_in
  export ZAPTA_BIN
  unshare -m --propagation private bash -c \
    'mount -t tmpfs -o "size=$1" tmpfs "$2" && cd "$2" && eval "$3"' tiny "$@"
}

# The send list: 100 names of 170 characters do not fit in 8 KiB.
dir="$WORK/tmpfs-list"
mkdir -p "$dir/node"
: >"$dir/OPUS.LOG"
control "$dir/${PREFIX}01.ctl" "$dir/OPUS.LOG" "${sends[@]}"
printf '%s\r\n' "${names[@]}" >"$dir/whole.lst"
export dir engine ENGINE_RAN="$dir/ran"
tiny_disk 8k "$dir/node" '
  ln -s "$dir/${PREFIX}01.ctl" ${PREFIX}01.ctl && ln -s "$engine" vizave.com &&
  run_in . "$dir" && cp ${PREFIX}01.lst "$dir/left.lst"'
check "tmpfs send list: message" "Write : disk full" "$(cat "$dir/stdout")"
check "tmpfs send list: exit code" 1 "$(cat "$dir/rc")"
check "tmpfs send list: the lines that fit are kept" yes "$(is_prefix "$dir/left.lst" "$dir/whole.lst")"
check "tmpfs send list: the disk was filled" 8192 "$(stat -c %s "$dir/left.lst")"
check_absent "tmpfs send list: no engine run" "$dir/ran"

# The result file: 100 records of long names fill what the send list left.
dir="$WORK/tmpfs-result"
mkdir -p "$dir/node"
: >"$dir/OPUS.LOG"
control "$dir/${PREFIX}01.ctl" "$dir/OPUS.LOG" "Send /opus/files/A.ZIP"
for name in "${names[@]}"; do record S 1000 "$name"; done >"$dir/source.log"
for name in "${names[@]}"; do printf 'Sent %s 1000\r\n' "$name"; done >"$dir/whole.result"
export dir ENGINE_RAN="$dir/ran" ENGINE_LOG="$dir/source.log" ENGINE_LOG_AT="$dir/xfer01.log"
tiny_disk 8k "$dir/node" '
  ln -s "$dir/${PREFIX}01.ctl" ${PREFIX}01.ctl && ln -s "$engine" vizave.com &&
  run_in . "$dir" && cp ${PREFIX}01.log "$dir/left.result"'
check "tmpfs result file: message" "Write : disk full" "$(cat "$dir/stdout")"
check "tmpfs result file: exit code" 1 "$(cat "$dir/rc")"
check "tmpfs result file: the lines that fit are kept" yes "$(is_prefix "$dir/left.result" "$dir/whole.result")"
whole_lines=$(tr -cd '\n' <"$dir/left.result" | wc -c)
check "tmpfs result file: one activity line per whole result line" "$whole_lines" "$(wc -l <"$dir/OPUS.LOG")"
check "tmpfs result file: transfer log and send list left" \
  "${PREFIX}01.ctl ${PREFIX}01.log ${PREFIX}01.lst vizave.com xfer01.log " "$(cat "$dir/listing")"

# The activity log: a log on a disk with room for one more line.
dir="$WORK/tmpfs-activity"
mkdir -p "$dir/node" "$dir/logdisk"
control "$dir/node/${PREFIX}01.ctl" "$dir/logdisk/OPUS.LOG" "Send /opus/files/A.ZIP" "Send /opus/files/B.ZIP"
ln -s "$engine" "$dir/node/vizave.com"
printf '%s' "$(record S 512 /opus/files/A.ZIP; record S 0 /opus/files/B.ZIP)" >"$dir/source.log"
export dir ENGINE_RAN="$dir/ran" ENGINE_LOG="$dir/source.log" ENGINE_LOG_AT="$dir/xfer01.log"
tiny_disk 4k "$dir/logdisk" '
  head -c 4030 /dev/zero | tr "\0" "=" >OPUS.LOG &&
  run_in "$dir/node" "$dir" && cp OPUS.LOG "$dir/left.log"'
check "tmpfs activity log: message" "Write : disk full" "$(cat "$dir/stdout")"
check "tmpfs activity log: exit code" 1 "$(cat "$dir/rc")"
check "tmpfs activity log: the log filled to the last byte" 4096 "$(stat -c %s "$dir/left.log")"
check "tmpfs activity log: the first line kept whole" \
  "= DD Mon HH:MM:SS OPUS DL-Zapta8K /opus/files/A.ZIP (sent)" \
  "$(tail -c +4031 "$dir/left.log" | head -n 1 | tr -d '\r' | sed 's/^= [0-9][0-9] [A-Z][a-z][a-z] [0-9:]\{8\}/= DD Mon HH:MM:SS/')"
check_file "tmpfs activity log: both result lines kept" "$dir/node/${PREFIX}01.log" \
  "Sent /opus/files/A.ZIP 512\r\nSent /opus/files/B.ZIP 0\r\n"

finish
