# vizave_receive.sh - vizave.com receives from a caller's sz over a pty pair.
#
# For rmb (ZMODEM) and rsb (YMODEM): files land byte-identical with R lines.
# A hostile caller (sz -f with ../../x, blanks, a control character, a
# leading dot, an absolute path, an existing file's name, twice the same
# name, overwrite requested) gets every file stored inside the upload
# directory under a clean, unique name; nothing lands anywhere else.
source "$ZAPTA_TESTS/support/blackbox.sh"
source "$ZAPTA_TESTS/support/vizave.bash"
require_tools

# the names in the upload directory, one per line
listing() { (cd "$UP" && LC_ALL=C ls -A); }

# word | far sender options
while IFS='|' read -r word sender; do
  read -r -a sz_argv <<<"$sender"

  # plain upload of two files
  fresh_dirs
  head -c 1000000 /dev/urandom >"$FAR/big.bin"
  printf 'hello\n' >"$FAR/small.txt"
  start_line
  far "$FAR" "${sz_argv[@]}" big.bin small.txt
  engine p1 s38400 Lxfer01.log "$word" f "$UP/."
  wait_far
  stop_line
  check "$word exit" 0 "$RC"
  check "$word far sz" 0 "$FAR_RC"
  check "$word big identical" same \
    "$(cmp -s "$FAR/big.bin" "$UP/big.bin" && echo same || echo differs)"
  check "$word small identical" same \
    "$(cmp -s "$FAR/small.txt" "$UP/small.txt" && echo same || echo differs)"
  check "$word log" "R 1000000 $UP/big.bin
R 6 $UP/small.txt" "$(log_summary)"
  check "$word log layout" ok "$(log_layout_ok)"
  check "$word only the uploads" "big.bin
small.txt" "$(listing)"

  # hostile names, sent with their directories (-f) and overwrite asked (-y)
  fresh_dirs
  mkdir -p "$FAR/d1/d2"
  printf 'x\n' >"$FAR/x"
  printf 'blank\n' >"$FAR/a b"
  printf 'ctl\n' >"$FAR/c"$'\001'"d"
  printf 'dot\n' >"$FAR/.hid"
  printf 'new\n' >"$FAR/taken"
  printf 'abs\n' >"$FAR/abs"
  printf 'old\n' >"$UP/taken"
  start_line
  far "$FAR/d1/d2" "${sz_argv[@]}" -f -y ../../x "../../a b" \
    "../../c"$'\001'"d" ../../.hid ../../taken "$FAR/abs" ../d2/../../x
  engine p1 s38400 Lxfer01.log "$word" f "$OPUS/upload."
  wait_far
  stop_line
  check "$word hostile exit" 0 "$RC"
  check "$word hostile log" "R 2 $UP/x
R 6 $UP/a_b
R 4 $UP/c_d
R 4 $UP/hid
R 4 $UP/taken.1
R 4 $UP/abs
R 2 $UP/x.1" "$(log_summary)"
  check "$word hostile log layout" ok "$(log_layout_ok)"
  check "$word hostile listing" "a_b
abs
c_d
hid
taken
taken.1
x
x.1" "$(listing)"
  check "$word existing file kept" old "$(cat "$UP/taken")"
  check "$word taken stored aside" new "$(cat "$UP/taken.1")"
  check "$word dot file content" dot "$(cat "$UP/hid")"
  check_absent "$word nothing above upload" "$OPUS/x"
  check_absent "$word nothing two above" "$WORK/x"
  check "$word no executable bits" "" "$(find "$UP" -type f -perm /7111)"
done <<'ROWS'
rmb|sz -b -q
rsb|sz --ymodem -b -q
ROWS

# "dir/." and a relative directory: the upload goes into OPUS/upload.
fresh_dirs
printf 'rel\n' >"$FAR/r.txt"
start_line
far "$FAR" sz -b -q r.txt
engine p1 s38400 Lxfer01.log rmb f upload/.
wait_far
stop_line
check "relative dir exit" 0 "$RC"
check "relative dir log" "R 4 $UP/r.txt" "$(log_summary)"

# A name so long that its full path would not fit the driver's 180
# characters is shortened (lrzsz itself cuts such names before the
# extension): the log names the file as stored, whole.
fresh_dirs
long=$(printf 'n%.0s' $(seq 200)).zip
printf 'long\n' >"$FAR/$long"
start_line
far "$FAR" sz -b -q "$long"
engine p1 s38400 Lxfer01.log rmb f "$OPUS/upload/."
wait_far
stop_line
stored=$(awk '{print $11}' "$OPUS/xfer01.log")
check "long name exit" 0 "$RC"
check "long name fits the driver" yes "$([ "${#stored}" -le 179 ] && echo yes)"
check "long name stored as logged" long "$(cat "$stored" 2>/dev/null)"

finish
