# transfer_drop.sh - the line drops in the middle of a file, through the
# driver and the real engine.
#
# The caller's lrzsz is frozen mid-file (SIGSTOP, so the file cannot
# finish first) and the line is cut (socat killed). The driver still ends
# on its own with exit 0, since the engine left a transfer log: the file
# before the cut has its "Sent" or "Got" line, the cut file none and an
# activity line "(CD low)" when the link rate differs from the line's (the
# driver then asks the engine to watch the carrier) and "(aborted)"
# otherwise; a listed file never reached is "(aborted)"; an upload leaves
# nothing partial behind. Each deliverable is cut once sending and once
# receiving, each way of logging the cut once per direction.
source "$ZAPTA_TESTS/support/blackbox.sh"
source "$ZAPTA_TESTS/support/transfer.bash"
require_tools

# freeze_and_cut FILE-GLOB: once FILE-GLOB has data, stops the caller's
# lrzsz, drops the line and waits for the driver (sets RC); then ends the
# frozen caller.
freeze_and_cut() {
  wait_bytes "$1" 100000
  local frozen
  frozen=$(far_lrzsz)
  kill -STOP "$frozen"
  stop_line
  wait "$DRIVER_PID"
  RC=$?
  kill -KILL "$frozen" 2>/dev/null
  wait "$FAR_PID" 2>/dev/null
}

# program | direction | Modem values | activity text of the cut file | size
while IFS='|' read -r program direction modem cut size; do
  use_deliverable "$program"
  fresh_node
  name="$program $direction ${cut}"
  if [ "$direction" = send ]; then
    files="$NODE/files"
    printf 'small\n' >"$files/small.txt"
    head -c "$size" /dev/urandom >"$files/huge.bin"
    printf 'after\n' >"$files/after.txt"
    node_control "${!modem}" "Send $files/small.txt" "Send $files/huge.bin" \
      "Send $files/after.txt"
    start_line
    far "$FAR" rz "${FAR_OPTS[@]}"
    driver_bg
    freeze_and_cut "$FAR/huge.bin"
    lines expected "Sent $files/small.txt 6"
    check_bytes "$name result file" "$expected" "$NODE/${PREFIX}01.log"
    lines expected "$EARLIER_ACTIVITY" \
      "$(act DL "$files/small.txt" "(sent)")" \
      "$(act DL "$files/huge.bin" "$cut")" \
      "$(act DL "$files/after.txt" "(aborted)")"
    check_bytes "$name activity log" "$expected" <(activity)
  else
    printf 'small\n' >"$FAR/small.txt"
    head -c "$size" /dev/urandom >"$FAR/huge.bin"
    printf 'after\n' >"$FAR/after.txt"
    node_control "${!modem}" "Get $UP/"
    start_line
    far "$FAR" sz "${FAR_OPTS[@]}" small.txt huge.bin after.txt
    driver_bg
    freeze_and_cut "$UP/.vizave-*/2"
    lines expected "Got $UP/small.txt 6"
    check_bytes "$name result file" "$expected" "$NODE/${PREFIX}01.log"
    lines expected "$EARLIER_ACTIVITY" \
      "$(act UL "$UP/small.txt" "(rec'd)")" \
      "$(act UL "$UP/huge.bin" "$cut")"
    check_bytes "$name activity log" "$expected" <(activity)
    check "$name nothing partial" small.txt "$(names "$UP")"
  fi
  check "$name exit" 0 "$RC"
  check_driver_output "$name"
  check "$name work files left" \
    "${PREFIX}01.ctl ${PREFIX}01.log OPUS.LOG vizave.com" "$(node_listing)"
done <<'ROWS'
zapta8k-g|send|SLOWER_LINK|(CD low)|20000000
zapta8k-g|receive|SAME_RATE|(aborted)|20000000
zapta8k|send|SAME_RATE|(aborted)|2000000
zapta8k|receive|SLOWER_LINK|(CD low)|2000000
ROWS

finish
