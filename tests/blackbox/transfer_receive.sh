# transfer_receive.sh - an upload through the driver and the real engine,
# with lrzsz's sz as the caller on the far end of a pseudo-terminal pair.
#
# For zapta8k-g (ZMODEM) and zapta8k (YMODEM): the caller sends two files,
# one of them 1 MB of random bytes; both land byte-identical in the upload
# directory and nothing else does; the result file holds exactly their
# "Got" lines, the activity log one "(rec'd)" line each after its earlier
# line; exit 0; the transfer log is gone, the control and result files
# stay.
source "$ZAPTA_TESTS/support/blackbox.sh"
source "$ZAPTA_TESTS/support/transfer.bash"
require_tools

for program in zapta8k-g zapta8k; do
  use_deliverable "$program"
  fresh_node
  head -c 1000000 /dev/urandom >"$FAR/big.bin"
  printf 'A new file.\r\n' >"$FAR/new.txt"
  node_control "$SAME_RATE" "Get $UP/"
  transfer "$FAR" sz "${FAR_OPTS[@]}" big.bin new.txt

  check_transfer_ok "$program"
  check "$program big.bin identical" same "$(same "$FAR/big.bin" "$UP/big.bin")"
  check "$program new.txt identical" same "$(same "$FAR/new.txt" "$UP/new.txt")"
  check "$program upload directory" "big.bin new.txt" \
    "$(names "$UP")"
  lines expected "Got $UP/big.bin 1000000" "Got $UP/new.txt 13"
  check_bytes "$program result file" "$expected" "$NODE/${PREFIX}01.log"
  lines expected "$EARLIER_ACTIVITY" \
    "$(act UL "$UP/big.bin" "(rec'd)")" \
    "$(act UL "$UP/new.txt" "(rec'd)")"
  check_bytes "$program activity log" "$expected" <(activity)
  check "$program work files left" \
    "${PREFIX}01.ctl ${PREFIX}01.log OPUS.LOG vizave.com" "$(node_listing)"
done

finish
