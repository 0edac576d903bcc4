# vizave_interop.sh - the engine against the callers' programs it must work
# with, over a pty pair, every one a real process: lrzsz's sz and rz
# (ZMODEM and YMODEM) and zmodem.js (tests/support/zmodemjs/caller.js).
#
# A batch of three files (1000 bytes, 0 bytes, 1 MB of random bytes) each
# way with every caller and every block form it offers (ZMODEM plain, sz's
# 8 KiB subpackets, sz's transmit window of 16 KiB, where it ends every
# few subpackets with ZCRCQ and waits for our ZACK, sz -o's headers and
# subpackets with 16-bit CRCs (ZBIN), YMODEM in 128-byte and 1 KiB
# blocks; rz takes our 8 KiB subpackets and 1 KiB blocks):
# byte-identical, the log exact. The downloads run twice, in the C locale
# and with LC_ALL=C.UTF-8 LANGUAGE=de (lrzsz then speaks German): the log
# and the engine's messages are the same in both. A file the caller
# already holds (rz -p) is E, the others S; a broken download resumed by
# rz -r arrives whole. Then the faults, in the middle of a large second
# file, each way: the caller cancels (lrzsz on SIGTERM), the engine is
# stopped with SIGTERM (the caller sees the cancel and ends), the caller
# stops answering (VIZAVE_IDLE_SECONDS=5) and the line drops (socat
# killed, the engine watching with `c`): the file in flight E (L for the
# drop), the one before it whole, nothing partial kept of an upload. The
# transfers that should go through run with an idle limit of 10 s, so
# that one that stalls ends and logs in good time.
source "$ZAPTA_TESTS/support/blackbox.sh"
source "$ZAPTA_TESTS/support/vizave.bash"
source "$ZAPTA_TESTS/support/callers.bash"
require_tools
BATCH=(small.bin empty.bin big.bin)

# set_locale C|de: the locale of the engine and of the caller from here on.
set_locale() {
  if [ "$1" = de ]; then
    export LC_ALL=C.UTF-8 LANGUAGE=de
  else
    export LC_ALL=C
    unset LANGUAGE
  fi
}

# make_batch DIR: the batch's files in DIR.
make_batch() {
  head -c 1000 /dev/urandom >"$1/small.bin"
  : >"$1/empty.bin"
  head -c 1000000 /dev/urandom >"$1/big.bin"
}

# identical FROM TO: "same", or the files of the batch that differ.
identical() {
  local f bad=
  for f in "${BATCH[@]}"; do
    cmp -s "$1/$f" "$2/$f" || bad="$bad $f"
  done
  echo "${bad:-same}"
}

# the log without the figures that come from the time a file took
log_untimed() { tr -d '\r' <"$OPUS/xfer01.log" | awk '{ $3 = "r"; $5 = "c"; print }'; }

# kind WORDS...: the caller's kind (lrzsz, zmodem.js, xmodem)
kind() {
  case " $* " in
    *" @JS "*) echo zmodem.js ;;
    *" @PY "*) echo xmodem ;;
    *) echo lrzsz ;;
  esac
}

# runnable NAME WORDS...: false (with a SKIP) when the caller is missing.
runnable() {
  local name=$1 why
  shift
  why=$(caller_missing "$(kind "$@")")
  [ -z "$why" ] && return 0
  skip "$name" "$why"
  return 1
}

# pretty COMMAND: a caller's command as a test's name shows it
pretty() { sed -e 's/@JS/zmodem.js/' -e 's/ @FILES//' -e 's/ @DIR//' <<<"$1"; }

set_locale C

# --- downloads: the batch from the engine to the caller, in each locale
# word | caller's command
while IFS='|' read -r word command; do
  read -r -a words <<<"$command"
  name="$word to $(pretty "$command")"
  runnable "$name" "${words[@]}" || continue
  for locale in C de; do
    set_locale "$locale"
    fresh_dirs
    make_batch "$OPUS"
    printf '%s\r\n' "${BATCH[@]}" >"$OPUS/EZapta01.lst"
    start_line
    start_caller "${words[@]}"
    VIZAVE_IDLE_SECONDS=10 engine p1 s38400 Lxfer01.log "$word" f @EZapta01.lst
    wait_far
    stop_line
    set_locale C
    if [ "$locale" = C ]; then
      check "$name exit" 0 "$RC"
      check "$name caller" 0 "$FAR_RC"
      check "$name log" "S 1000 small.bin
S 0 empty.bin
S 1000000 big.bin" "$(log_summary)"
      check "$name log layout" ok "$(log_layout_ok)"
      check "$name identical" same "$(identical "$OPUS" "$FAR")"
      c_log=$(log_untimed)
      c_err=$(cat "$WORK/engine.err")
    else
      check "$name, LANGUAGE=de: exit" 0 "$RC"
      check "$name, LANGUAGE=de: identical" same "$(identical "$OPUS" "$FAR")"
      check "$name, LANGUAGE=de: the log as in C" "$c_log" "$(log_untimed)"
      check "$name, LANGUAGE=de: messages as in C" "$c_err" "$(cat "$WORK/engine.err")"
    fi
  done
done <<'ROWS'
smb|rz -b -q
ssb|rz --ymodem -b -q
smb|@JS receive @DIR
ROWS

# --- uploads: the batch from the caller to the engine
# word | caller's command
while IFS='|' read -r word command; do
  read -r -a words <<<"$command"
  name="$word from $(pretty "$command")"
  runnable "$name" "${words[@]}" || continue
  fresh_dirs
  make_batch "$FAR"
  FILES=("${BATCH[@]}")
  start_line
  start_caller "${words[@]}"
  VIZAVE_IDLE_SECONDS=10 engine p1 s38400 Lxfer01.log "$word" f "$UP/."
  wait_far
  stop_line
  check "$name exit" 0 "$RC"
  check "$name caller" 0 "$FAR_RC"
  check "$name log" "R 1000 $UP/small.bin
R 0 $UP/empty.bin
R 1000000 $UP/big.bin" "$(log_summary)"
  check "$name log layout" ok "$(log_layout_ok)"
  check "$name identical" same "$(identical "$FAR" "$UP")"
  check "$name only the batch" "big.bin
empty.bin
small.bin" "$(cd "$UP" && LC_ALL=C ls -A)"
done <<'ROWS'
rmb|sz -b -q @FILES
rmb|sz -b -q --try-8k --start-8k @FILES
rmb|sz -b -q -w 16384 @FILES
rmb|sz -o -b -q @FILES
rsb|sz --ymodem -b -q @FILES
rsb|sz --ymodem -k -b -q @FILES
rmb|@JS send @FILES
ROWS

# --- a file the caller already holds, in each locale: rz -p declines it
for locale in C de; do
  set_locale "$locale"
  fresh_dirs
  make_batch "$OPUS"
  printf 'old\n' >"$FAR/small.bin"
  printf '%s\r\n' "${BATCH[@]}" >"$OPUS/EZapta01.lst"
  start_line
  start_caller rz -b -q -p
  VIZAVE_IDLE_SECONDS=10 engine p1 s38400 Lxfer01.log smb f @EZapta01.lst
  wait_far
  stop_line
  set_locale C
  name="smb to rz -p ($locale)"
  check "$name exit" 1 "$RC"
  check "$name log" "E 1000 small.bin
S 0 empty.bin
S 1000000 big.bin" "$(log_summary)"
  check "$name: the caller's file kept" old "$(cat "$FAR/small.bin")"
  check "$name: the others whole" same \
    "$(cmp -s "$OPUS/big.bin" "$FAR/big.bin" && cmp -s "$OPUS/empty.bin" "$FAR/empty.bin" && echo same)"
  [ "$locale" = C ] && c_log=$(log_untimed)
  [ "$locale" = de ] && check "$name: the log as in C" "$c_log" "$(log_untimed)"
done

# --- a broken download resumed: rz -r holds the first 409600 bytes (rz
# asks from a whole KiB) and asks for the rest; the engine sends the rest
# and logs what it sent.
fresh_dirs
make_batch "$OPUS"
head -c 409600 "$OPUS/big.bin" >"$FAR/big.bin"
printf 'big.bin\r\n' >"$OPUS/EZapta01.lst"
start_line
start_caller rz -b -q -r
VIZAVE_IDLE_SECONDS=10 engine p1 s38400 Lxfer01.log smb f @EZapta01.lst
wait_far
stop_line
check "smb to rz -r: exit" 0 "$RC"
check "smb to rz -r: caller" 0 "$FAR_RC"
check "smb to rz -r: arrived whole" same \
  "$(cmp -s "$OPUS/big.bin" "$FAR/big.bin" && echo same || echo differs)"
check "smb to rz -r: log" "S 590400 big.bin" "$(log_summary)"

# --- faults in the middle of the second file of two
# wait_bytes GLOB N: waits until a file matching GLOB holds more than N bytes.
wait_bytes() {
  timeout 30 bash -c "until [ -n \"\$(find $1 -size +$2c 2>/dev/null)\" ]; do sleep 0.01; done"
}

# in_second_file WORD KIND: waits until the second file is moving.
in_second_file() {
  if [ "${1:0:1}" = r ]; then
    wait_bytes "$UP/.vizave-*/*" 100000
  elif [ "$2" = zmodem.js ]; then
    # zmodem.js's caller writes a file at its end: the first is done
    timeout 30 bash -c "until grep -q '^got small.bin' '$LINE_OUT/far.err' 2>/dev/null; do sleep 0.01; done"
  else
    wait_bytes "$FAR/huge.bin" 100000
  fi
}

# fault | word | caller's command
#   cancel: the caller's lrzsz gets SIGTERM and sends its cancel (it
#           ignores SIGINT);
#   term:   the engine gets SIGTERM;
#   idle:   the caller is frozen (SIGSTOP), or zmodem.js falls silent by
#           itself, with the engine's idle limit at 5 s;
#   drop:   the line is cut (socat killed), the engine run with `c`.
while IFS='|' read -r fault word command; do
  read -r -a words <<<"$command"
  who=$(kind "${words[@]}")
  name="$fault: $word, caller $(pretty "$command")"
  runnable "$name" "${words[@]}" || continue
  size=20000000
  [ "${word:1:1}" = s ] && size=5000000
  fresh_dirs
  if [ "${word:0:1}" = s ]; then
    head -c 1000 /dev/urandom >"$OPUS/small.bin"
    head -c "$size" /dev/urandom >"$OPUS/huge.bin"
    printf 'small.bin\r\nhuge.bin\r\n' >"$OPUS/EZapta01.lst"
    target=@EZapta01.lst
  else
    head -c 1000 /dev/urandom >"$FAR/small.bin"
    head -c "$size" /dev/urandom >"$FAR/huge.bin"
    FILES=(small.bin huge.bin)
    target=$UP/.
  fi
  opts=()
  [ "$fault" = drop ] && opts=(c)
  idle=60
  [ "$fault" = idle ] && idle=5
  start_line
  start_caller "${words[@]}"
  VIZAVE_IDLE_SECONDS=$idle engine_bg p1 s38400 Lxfer01.log "${opts[@]}" "$word" f "$target"
  in_second_file "$word" "$who"
  case $fault in
    cancel) kill -TERM "$(caller_pid)" ;;
    term) kill -TERM "$ENGINE_PID" ;;
    idle) [ "$who" = lrzsz ] && kill -STOP "$(caller_pid)" ;;
    drop) stop_line ;;
  esac
  wait "$ENGINE_PID"
  RC=$?
  case $fault in
    cancel | term) ended=$(caller_ends 30) ;;
    *) ended=- ;;
  esac
  caller_rc=$(cat "$LINE_OUT/far.rc" 2>/dev/null)
  end_caller
  stop_line
  cut=E
  [ "$fault" = drop ] && cut=L
  check "$name exit" 1 "$RC"
  if [ "${word:0:1}" = s ]; then
    check "$name log" "S 1000 small.bin
$cut $size huge.bin" "$(log_summary)"
  else
    check "$name log" "R 1000 $UP/small.bin
$cut $UP/huge.bin" "$(log_summary | awk '{ print $1, ($1 == "R" ? $2 " " : "") $3 }')"
    check "$name: only the whole file kept" small.bin "$(cd "$UP" && ls -A)"
  fi
  check "$name log layout" ok "$(log_layout_ok)"
  case $fault in
    cancel) why="caller cancelled" ;;
    term) why="a stop signal" ;;
    idle) why="caller silent for 5 s" ;;
    drop) why="line dropped" ;;
  esac
  check "$name: the closing line" "vizave.com: 1 of 2 files; stopped: $why" \
    "$(grep -a '^vizave.com: [0-9]* of ' "$WORK/engine.err")"
  [ "$ended" = - ] || check "$name: the caller ends" yes "$ended"
  # stopped by the engine's cancel, the caller does not report success
  if [ "$fault" = term ] && [ "$ended" = yes ]; then
    check "$name: the caller failed" yes "$([ "$caller_rc" != 0 ] && echo yes || echo no)"
  fi
done <<'ROWS'
cancel|smb|rz -b -q
cancel|ssb|rz --ymodem -b -q
cancel|rmb|sz -b -q @FILES
cancel|rsb|sz --ymodem -b -q @FILES
term|smb|rz -b -q
term|ssb|rz --ymodem -b -q
term|rmb|sz -b -q @FILES
term|rsb|sz --ymodem -b -q @FILES
term|smb|@JS receive @DIR
term|rmb|@JS send @FILES
idle|smb|rz -b -q
idle|ssb|rz --ymodem -b -q
idle|rmb|sz -b -q @FILES
idle|rsb|sz --ymodem -b -q @FILES
idle|smb|@JS receive @DIR silent 2000000
drop|smb|@JS receive @DIR
drop|rmb|@JS send @FILES
ROWS

finish
