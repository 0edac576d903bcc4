# transfer_hostile.sh - a caller who chooses hostile upload names, through
# the driver and the real engine.
#
# For zapta8k-g (ZMODEM) and zapta8k (YMODEM) the caller's sz sends, with
# its directories (-f) and asking to overwrite (-y), from two levels down:
# ../../x, a name with a blank, one with a control character, one with a
# leading dot and the name of a file already in the upload directory.
# Every file lands inside the upload directory under a clean, unique name;
# the existing file is untouched; each name in the result file is a stored
# file with the bytes that were sent; nothing appears anywhere else in the
# test's tree; the activity log has a "(rec'd)" line per file; exit 0.
source "$ZAPTA_TESTS/support/blackbox.sh"
source "$ZAPTA_TESTS/support/transfer.bash"
require_tools

# tree_listing: every path under $WORK with its type, except the upload
# directory, the result file and the test's own output.
tree_listing() {
  (cd "$WORK" && find . -path ./out -prune -o -path "./${UP#"$WORK"/}" -prune \
    -o -path "./${NODE#"$WORK"/}/${PREFIX}01.log" -prune -o -printf '%p %y\n' |
    LC_ALL=C sort)
}

ctl=$'c\001d'
sent=(x "a b" "$ctl" .hid taken)
stored=(x a_b c_d hid taken.1)

for program in zapta8k-g zapta8k; do
  use_deliverable "$program"
  fresh_node
  mkdir -p "$FAR/d1/d2"
  for i in "${!sent[@]}"; do
    printf 'file %d: %s\n' "$i" "${sent[i]}" >"$FAR/${sent[i]}"
  done
  printf 'old\n' >"$UP/taken"
  node_control "$SAME_RATE" "Get $UP/"
  start_line
  before=$(tree_listing)
  far "$FAR/d1/d2" sz "${FAR_OPTS[@]}" -f -y "${sent[@]/#/../../}"
  driver
  wait_far
  stop_line

  check_transfer_ok "$program"
  check "$program upload directory" "a_b c_d hid taken taken.1 x" \
    "$(names "$UP")"
  check "$program existing file untouched" old "$(cat "$UP/taken")"
  check "$program nothing elsewhere" "$before" "$(tree_listing)"
  result=()
  for i in "${!sent[@]}"; do
    result+=("Got $UP/${stored[i]} $(stat -c %s "$FAR/${sent[i]}")")
  done
  lines expected "${result[@]}"
  check_bytes "$program result file" "$expected" "$NODE/${PREFIX}01.log"
  i=0
  while read -r _ name size; do
    check "$program result line $i names the file sent" same \
      "$(same "$name" "$FAR/${sent[i]}")"
    check "$program result line $i size" "$(stat -c %s "$name" 2>&1)" "${size%$'\r'}"
    i=$((i + 1))
  done <"$NODE/${PREFIX}01.log"
  check "$program result lines" ${#sent[@]} "$i"
  activity_expected=("$EARLIER_ACTIVITY")
  for name in "${stored[@]}"; do
    activity_expected+=("$(act UL "$UP/$name" "(rec'd)")")
  done
  lines expected "${activity_expected[@]}"
  check_bytes "$program activity log" "$expected" <(activity)
done

finish
