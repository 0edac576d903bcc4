# vizave_ymodem_peers.sh - a YMODEM caller that is not lrzsz: a batch built
# on Debian's python3-xmodem (tests/support/ymodem_peer.py) on the far end
# of the pty pair.
#
# Both ways (ssb to the peer, rsb from it), a batch of files of 1, 128,
# 1024, 1025 and 300000 random bytes, sizes on and around the block
# lengths: every file arrives byte-identical, cut to its length, and the
# log has one S or R line per file with its size. The peer sends in 1 KiB
# and in 128-byte blocks, and receives asking for CRC-16 and for the
# checksum. The library cannot carry a 0-byte file (its
# receiver gives up when EOT follows its first "C"): that size is reported
# as skipped.
source "$ZAPTA_TESTS/support/blackbox.sh"
source "$ZAPTA_TESTS/support/vizave.bash"
source "$ZAPTA_TESTS/support/callers.bash"
require_tools
SIZES="1 128 1024 1025 300000"

why=$(caller_missing xmodem)
if [ -n "$why" ]; then
  skip "$(basename "$0")" "$why"
  finish
  exit
fi
skip "ymodem peer 0-byte file" "python3-xmodem cannot carry a 0-byte file"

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

# download: the engine sends (ssb), the peer receives asking for CRC-16
# ("C"), then for the arithmetic checksum (NAK)
for check_kind in crc checksum; do
  fresh_dirs
  make_batch "$OPUS" | sed 's/$/\r/' >"$OPUS/EZapta01.lst"
  peer_opts=()
  [ "$check_kind" = checksum ] && peer_opts=(--checksum)
  start_line
  start_caller @PY receive "${peer_opts[@]}" @DIR
  engine p1 s38400 Lxfer01.log ssb f @EZapta01.lst
  wait_far
  stop_line
  name="ssb to the peer ($check_kind)"
  check "$name exit" 0 "$RC"
  check "$name: peer" 0 "$FAR_RC"
  check "$name log" "$(for s in $SIZES; do echo "S $s size$s.bin"; done)" "$(log_summary)"
  check "$name log layout" ok "$(log_layout_ok)"
  check "$name identical" same "$(compare_batch "$OPUS" "$FAR")"
done

# upload: the peer sends in 1 KiB blocks, then in 128-byte blocks
for blocks in 1k 128; do
  fresh_dirs
  mapfile -t FILES < <(make_batch "$FAR")
  peer_opts=()
  [ "$blocks" = 128 ] && peer_opts=(--128)
  start_line
  start_caller @PY send "${peer_opts[@]}" @FILES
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
