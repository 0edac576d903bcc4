# vizave_ymodem_peers.sh - a YMODEM caller that is not lrzsz: a batch built
# on Debian's python3-xmodem (tests/support/ymodem_peer.py) on the far end
# of the pty pair.
#
# Both ways (ssb to the peer, rsb from it), a batch of files of 1, 128,
# 1024, 1025 and 300000 random bytes, sizes on and around the block
# lengths: every file arrives byte-identical, cut to its length, and the
# log has one S or R line per file with its size. The peer sends in 1 KiB
# and in 128-byte blocks. The library cannot carry a 0-byte file (its
# receiver gives up when EOT follows its first "C"): that size is reported
# as skipped.
source "$ZAPTA_TESTS/support/blackbox.sh"
source "$ZAPTA_TESTS/support/vizave.bash"
require_tools
UP="$OPUS/upload"
PEER="$ZAPTA_TESTS/support/ymodem_peer.py"
SIZES="1 128 1024 1025 300000"

# The Python that has the xmodem library (Debian's, not a private one
# earlier on the PATH).
PYTHON=
for candidate in /usr/bin/python3 python3; do
  if "$candidate" -c 'import xmodem' 2>/dev/null; then
    PYTHON=$candidate
    break
  fi
done
if [ -z "$PYTHON" ]; then
  skip "$(basename "$0")" "python3-xmodem is not installed"
  finish
  exit
fi
skip "ymodem peer 0-byte file" "python3-xmodem cannot carry a 0-byte file"

# far_peer DIR ARGS...: the peer in DIR on the far end, its stdin and
# stdout on the line; sets FAR_PID (wait_far gives FAR_RC).
far_peer() {
  local dir=$1
  shift
  rm -f "$WORK/far.rc"
  {
    printf 'cd %q || exit 1\n' "$dir"
    printf '%q ' "$PYTHON" "$PEER" "$@"
    printf '2>%q\necho $? >%q\n' "$WORK/far.err" "$WORK/far.rc"
  } >"$WORK/far.sh"
  timeout 120 socat FILE:"$WORK/b",raw,echo=0 EXEC:"bash $WORK/far.sh" \
    2>/dev/null &
  FAR_PID=$!
  FAR_RELAYED=1
}

# make_batch DIR: the files size<N>.bin, random bytes; prints their names.
make_batch() {
  local size
  for size in $SIZES; do
    head -c "$size" /dev/urandom >"$1/size$size.bin"
    echo "size$size.bin"
  done
}

# the batch in order, each file identical in both places: "same" or a list
compare_batch() {
  local size bad=
  for size in $SIZES; do
    cmp -s "$1/size$size.bin" "$2/size$size.bin" || bad="$bad size$size.bin"
  done
  echo "${bad:-same}"
}

# download: the engine sends (ssb), the peer receives
fresh_dirs
make_batch "$OPUS" | sed 's/$/\r/' >"$OPUS/EZapta01.lst"
start_line
far_peer "$FAR" receive "$FAR"
engine p1 s38400 Lxfer01.log ssb f @EZapta01.lst
wait_far
stop_line
check "ssb to the peer exit" 0 "$RC"
check "ssb to the peer: peer" 0 "$FAR_RC"
check "ssb to the peer log" "$(for s in $SIZES; do echo "S $s size$s.bin"; done)" "$(log_summary)"
check "ssb to the peer log layout" ok "$(log_layout_ok)"
check "ssb to the peer identical" same "$(compare_batch "$OPUS" "$FAR")"

# upload: the peer sends in 1 KiB blocks, then in 128-byte blocks
for blocks in 1k 128; do
  fresh_dirs
  mapfile -t files < <(make_batch "$FAR")
  peer_opts=()
  [ "$blocks" = 128 ] && peer_opts=(--128)
  start_line
  far_peer "$FAR" send "${peer_opts[@]}" "${files[@]}"
  engine p1 s38400 Lxfer01.log rsb f "$UP/."
  wait_far
  stop_line
  check "rsb from the peer ($blocks) exit" 0 "$RC"
  check "rsb from the peer ($blocks): peer" 0 "$FAR_RC"
  check "rsb from the peer ($blocks) log" \
    "$(for s in $SIZES; do echo "R $s $UP/size$s.bin"; done)" "$(log_summary)"
  check "rsb from the peer ($blocks) log layout" ok "$(log_layout_ok)"
  check "rsb from the peer ($blocks) identical" same "$(compare_batch "$FAR" "$UP")"
  check "rsb from the peer ($blocks) only the batch" \
    "$(for s in $SIZES; do echo "size$s.bin"; done | LC_ALL=C sort)" "$(cd "$UP" && LC_ALL=C ls -A)"
done

finish
