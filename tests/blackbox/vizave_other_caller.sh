# vizave_other_caller.sh - a caller whose ZMODEM is not lrzsz: zmodem.js
# (tests/support/zmodemjs) on the far end of the pty pair, driven by node.
#
# A download and an upload land byte-identical; a cancel from the caller,
# in either direction, ends the session at once with the file in flight E
# and nothing partial kept; a file the caller turns down in the middle is
# E while the files around it are S; a caller gone silent in the middle of
# a download is ended by the engine's own watchdog, the file logged E; an
# upload whose name holds a line end and rz's closing words is not taken
# for complete when it is cut.
source "$ZAPTA_TESTS/support/blackbox.sh"
source "$ZAPTA_TESTS/support/vizave.bash"
require_tools
CALLER_DIR="$ZAPTA_TESTS/support/zmodemjs"

if ! command -v node >/dev/null; then
  skip "$(basename "$0")" "node is not installed"
  finish
  exit
fi
if [ ! -d "$CALLER_DIR/node_modules/zmodem.js" ]; then
  skip "$(basename "$0")" "zmodem.js is not installed (npm ci in $CALLER_DIR)"
  finish
  exit
fi

# far_node DIR ARGS...: the zmodem.js caller in DIR on the far end, its
# stdin and stdout on the line; sets FAR_PID (wait_far gives FAR_RC).
far_node() {
  local dir=$1
  shift
  rm -f "$WORK/far.rc"
  {
    printf 'cd %q || exit 1\n' "$dir"
    printf '%q ' node "$CALLER_DIR/caller.js" "$@"
    printf '2>%q\necho $? >%q\n' "$WORK/far.err" "$WORK/far.rc"
    printf '%s\n' "$FAR_DRAIN"
  } >"$WORK/far.sh"
  timeout 120 socat FILE:"$WORK/b",raw,echo=0 EXEC:"bash $WORK/far.sh" \
    2>/dev/null &
  FAR_PID=$!
  FAR_RELAYED=1
}

# end_far: ends a caller that stays on the line (after a cancel, silent).
end_far() {
  kill "$FAR_PID" 2>/dev/null
  wait "$FAR_PID" 2>/dev/null
}


# download: two files, the caller receives both whole
fresh_dirs
printf 'small\n' >"$OPUS/small.txt"
head -c 3000000 /dev/urandom >"$OPUS/big.bin"
printf 'small.txt\r\nbig.bin\r\n' >"$OPUS/EZapta01.lst"
start_line
far_node "$FAR" receive "$FAR"
engine p1 s38400 Lxfer01.log smb f @EZapta01.lst
wait_far
stop_line
check "download exit" 0 "$RC"
check "download caller" 0 "$FAR_RC"
check "download log" "S 6 small.txt
S 3000000 big.bin" "$(log_summary)"
check "download big identical" same "$(same "$OPUS/big.bin" "$FAR/big.bin")"
check "download small identical" same "$(same "$OPUS/small.txt" "$FAR/small.txt")"

# upload: two files, both stored whole
fresh_dirs
printf 'small\n' >"$FAR/small.txt"
head -c 3000000 /dev/urandom >"$FAR/big.bin"
start_line
far_node "$FAR" send small.txt big.bin
engine p1 s38400 Lxfer01.log rmb f "$UP/."
wait_far
stop_line
check "upload exit" 0 "$RC"
check "upload caller" 0 "$FAR_RC"
check "upload log" "R 6 $UP/small.txt
R 3000000 $UP/big.bin" "$(log_summary)"
check "upload big identical" same "$(same "$FAR/big.bin" "$UP/big.bin")"
check "upload small identical" same "$(same "$FAR/small.txt" "$UP/small.txt")"

# cancel in the middle of the second file of a download: zmodem.js sends
# five CANs and goes on reading the line like a terminal.
fresh_dirs
printf 'small\n' >"$OPUS/small.txt"
head -c 20000000 /dev/urandom >"$OPUS/big.bin"
printf 'small.txt\r\nbig.bin\r\n' >"$OPUS/EZapta01.lst"
start_line
far_node "$FAR" receive "$FAR" cancel 500000
engine p1 s38400 Lxfer01.log smb f @EZapta01.lst
end_far
stop_line
check "download cancel exit" 1 "$RC"
check "download cancel log" "S 6 small.txt
E 20000000 big.bin" "$(log_summary)"
check "download cancel: the caller cancelled" 1 "$(grep -c '^caller: cancel' "$WORK/far.err")"

# cancel in the middle of an upload: nothing of the cut file is kept
fresh_dirs
printf 'small\n' >"$FAR/small.txt"
head -c 20000000 /dev/urandom >"$FAR/big.bin"
start_line
far_node "$FAR" send small.txt big.bin cancel 500000
engine p1 s38400 Lxfer01.log rmb f "$UP/."
end_far
stop_line
check "upload cancel exit" 1 "$RC"
check "upload cancel log" "R 6 $UP/small.txt
E $UP/big.bin" "$(log_summary | awk '{ print $1, ($1 == "R" ? $2 " " : "") $3 }')"
check "upload cancel: only the whole file kept" small.txt "$(cd "$UP" && ls -A)"

# the caller turns the second file down in the middle (ZSKIP) and takes
# the third: sz calls both "skipped", only the third reached the caller.
fresh_dirs
printf 'small\n' >"$OPUS/small.txt"
head -c 3000000 /dev/urandom >"$OPUS/big.bin"
printf 'after\n' >"$OPUS/after.txt"
printf 'small.txt\r\nbig.bin\r\nafter.txt\r\n' >"$OPUS/EZapta01.lst"
start_line
far_node "$FAR" receive "$FAR" skip 500000
engine p1 s38400 Lxfer01.log smb f @EZapta01.lst
wait_far
stop_line
check "skip exit" 1 "$RC"
check "skip caller" 0 "$FAR_RC"
check "skip log" "S 6 small.txt
E 3000000 big.bin
S 6 after.txt" "$(log_summary)"
check "skip: what the caller kept" "after.txt
small.txt" "$(cd "$FAR" && ls)"
check "skip after identical" same "$(same "$OPUS/after.txt" "$FAR/after.txt")"

# an upload named "x<LF>Bytes received: 4096", cut after its first 4096
# bytes of 8192: rz prints the name raw, so the caller's text reads like
# rz's closing line, and the 4096 bytes rz keeps when it is stopped match
# it. It is a cut file: E, nothing stored.
fresh_dirs
forged=$'x\nBytes received: 4096'
head -c 8192 /dev/urandom >"$FAR/$forged"
start_line
far_node "$FAR" send "$forged" silent 4096
engine_bg p1 s38400 Lxfer01.log rmb f "$UP/."
timeout 20 bash -c "until grep -q '^caller: silent' '$WORK/far.err' 2>/dev/null; do sleep 0.05; done"
sleep 0.5
stop_line
wait "$ENGINE_PID"
RC=$?
end_far
check "forged name exit" 1 "$RC"
check "forged name log" "E 4096 $UP/x_Bytes_received:_4096" "$(log_summary)"
check "forged name: nothing stored" "" "$(cd "$UP" && ls -A)"

# a caller gone silent in the middle of a download, the line still up: the
# engine's watchdog ends the session (the engine gets 90 s here).
fresh_dirs
printf 'small\n' >"$OPUS/small.txt"
head -c 20000000 /dev/urandom >"$OPUS/big.bin"
printf 'small.txt\r\nbig.bin\r\n' >"$OPUS/EZapta01.lst"
start_line
far_node "$FAR" receive "$FAR" silent 500000
(cd "$OPUS" && ZAPTA_PORT1="$WORK/a" timeout 90 "$ENGINE" p1 s38400 \
  Lxfer01.log smb f @EZapta01.lst 2>"$WORK/engine.err")
RC=$?
end_far
stop_line
check "silent caller exit" 1 "$RC"
check "silent caller log" "S 6 small.txt
E 20000000 big.bin" "$(log_summary)"

finish
