# transfer_send.sh - a download through the driver and the real engine,
# with lrzsz's rz as the caller on the far end of a pseudo-terminal pair.
#
# For zapta8k-g (ZMODEM) and zapta8k (YMODEM): four files, one of them
# 1 MB of random bytes, one empty, one named relative to the node, arrive
# byte-identical; the result file holds exactly their "Sent" lines, each
# under its name as the control file gave it; the
# activity log keeps its earlier line and gains one "(sent)" line per
# file; exit 0; the send list and the transfer log are gone, the control
# and result files stay.
source "$ZAPTA_TESTS/support/blackbox.sh"
source "$ZAPTA_TESTS/support/transfer.bash"
require_tools

for program in zapta8k-g zapta8k; do
  use_deliverable "$program"
  fresh_node
  files="$NODE/files"
  head -c 1000000 /dev/urandom >"$files/big.bin"
  printf 'Read me.\r\n' >"$files/readme.txt"
  : >"$files/empty.txt"
  mkdir -p "$NODE/extra"
  printf 'relative\n' >"$NODE/extra/rel.txt"
  node_control "$SAME_RATE" "Send $files/big.bin" "Send $files/readme.txt" \
    "Send $files/empty.txt" "Send extra/rel.txt"
  transfer "$FAR" rz "${FAR_OPTS[@]}"

  check_transfer_ok "$program"
  for name in big.bin readme.txt empty.txt; do
    check "$program $name identical" same "$(same "$files/$name" "$FAR/$name")"
  done
  check "$program rel.txt identical" same "$(same "$NODE/extra/rel.txt" "$FAR/rel.txt")"
  lines expected "Sent $files/big.bin 1000000" "Sent $files/readme.txt 10" \
    "Sent $files/empty.txt 0" "Sent extra/rel.txt 9"
  check_bytes "$program result file" "$expected" "$NODE/${PREFIX}01.log"
  lines expected "$EARLIER_ACTIVITY" \
    "$(act DL "$files/big.bin" "(sent)")" \
    "$(act DL "$files/readme.txt" "(sent)")" \
    "$(act DL "$files/empty.txt" "(sent)")" \
    "$(act DL "extra/rel.txt" "(sent)")"
  check_bytes "$program activity log" "$expected" <(activity)
  check "$program work files left" \
    "${PREFIX}01.ctl ${PREFIX}01.log OPUS.LOG extra vizave.com" "$(node_listing)"
done

# A node directory of 120 characters and a relative name of 72: the
# absolute path would be 193 characters, more than the driver holds, so
# the engine logs each sent file by its name as listed. A control byte in
# a name is kept as it is.
use_deliverable zapta8k-g
deep="$WORK/bbs/"
NODE="$deep$(printf 'n%.0s' $(seq $((120 - ${#deep}))))"
UP="$NODE/upload"
if [ ${#NODE} -ne 120 ]; then
  skip "a deep node" "the temporary directory's name is too long"
else
  fresh_node
  rel="files/$(printf 'r%.0s' $(seq 62)).txt"
  ctl=$'ctl\x01char.txt'
  printf 'seventy-two\n' >"$NODE/$rel"
  printf 'soh\n' >"$NODE/$ctl"
  node_control "$SAME_RATE" "Send $rel" "Send $ctl"
  transfer "$FAR" rz "${FAR_OPTS[@]}"
  check "deep node: exit" 0 "$RC"
  check_driver_output "deep node"
  check "deep node: long name identical" same "$(same "$NODE/$rel" "$FAR/${rel#files/}")"
  lines expected "Sent $rel 12" "Sent $ctl 4"
  check_bytes "deep node: result file" "$expected" "$NODE/EZapta01.log"
  lines expected "$EARLIER_ACTIVITY" "$(act DL "$rel" "(sent)")" \
    "$(act DL "$ctl" "(sent)")"
  check_bytes "deep node: activity log" "$expected" <(activity)
fi

finish
