# vizave_send.sh - vizave.com sends a list to a caller's rz over a pty pair.
#
# For smb (ZMODEM, 8 KiB) and ssb (YMODEM, 1 KiB): several files, one of
# them 1 MB of random bytes, arrive byte-identical; the log has an S line
# with the right size per file, under its name exactly as listed, and an E
# line for a listed file that is missing or whose name holds a blank. Also the "-" port: the engine's own stdin and stdout.
source "$ZAPTA_TESTS/support/blackbox.sh"
source "$ZAPTA_TESTS/support/vizave.bash"
require_tools

make_files() {
  head -c 1000000 /dev/urandom >"$OPUS/big.bin"
  printf 'hello\n' >"$OPUS/small.txt"
  printf 'blank\n' >"$OPUS/with blank.txt"
  : >"$OPUS/empty.txt"
  mkdir -p "$OPUS/files"
  printf 'nested\n' >"$OPUS/files/n.txt"
}

# download WORD RECEIVER: the engine sends EZapta01.lst's files with WORD
# to the caller's RECEIVER command; sets RC and FAR_RC.
download() {
  local rz_argv
  start_line
  read -r -a rz_argv <<<"$2"
  far "$FAR" "${rz_argv[@]}"
  engine p1 s38400 Lxfer01.log "$1" f @"$OPUS/EZapta01.lst"
  wait_far
  stop_line
}

# word | far receiver command
while IFS='|' read -r word receiver; do
  fresh_dirs
  make_files
  # relative, absolute, with a blank, empty, missing; CR LF and a bare LF
  printf 'big.bin\r\n%s/small.txt\r\n\r\nwith blank.txt\nfiles/n.txt\r\nempty.txt\r\nmissing.txt\r\n' \
    "$OPUS" >"$OPUS/EZapta01.lst"
  download "$word" "$receiver"
  check "$word exit (one file missing)" 1 "$RC"
  check "$word far rz" 0 "$FAR_RC"
  for f in big.bin small.txt empty.txt; do
    check "$word $f identical" same \
      "$(cmp -s "$OPUS/$f" "$FAR/$f" && echo same || echo differs)"
  done
  check "$word n.txt identical" same \
    "$(cmp -s "$OPUS/files/n.txt" "$FAR/n.txt" && echo same || echo differs)"
  check "$word log" "S 1000000 big.bin
S 6 $OPUS/small.txt
E 0 with_blank.txt
S 7 files/n.txt
S 0 empty.txt
E 0 missing.txt" "$(log_summary)"
  check "$word log layout" ok "$(log_layout_ok)"
  check "$word missing reported" 1 \
    "$(grep -c "cannot send $OPUS/missing.txt" "$WORK/engine.err")"
  # A name with a blank cannot be one item of the log: not sent, reported.
  check_absent "$word name with a blank not sent" "$FAR/with blank.txt"
  check "$word name with a blank reported" 1 \
    "$(grep -c "cannot send $OPUS/with blank.txt: a blank, tab or CR" "$WORK/engine.err")"
done <<'ROWS'
smb|rz -b -q
ssb|rz --ymodem -b -q
ROWS

# Files that cannot be sent among those that can, first, in runs (one of
# 200, more than the display holds before it draws) and last: each record
# comes in the order of the list, however far the sender has read ahead
# of the records (it reads the list as it goes).
run=$(seq -f 'run%g.txt' 200)
while IFS='|' read -r word receiver; do
  fresh_dirs
  make_files
  { printf 'gone1.txt\r\nsmall.txt\r\ngone2.txt\r\nfiles\r\ngone3.txt\r\nempty.txt\r\n'
    printf '%s\r\n' $run
    printf 'files/n.txt\r\ngone4.txt\r\n'; } >"$OPUS/EZapta01.lst"
  download "$word" "$receiver"
  check "$word order: exit (files missing)" 1 "$RC"
  check "$word order: far rz" 0 "$FAR_RC"
  check "$word order: log in list order" "E 0 gone1.txt
S 6 small.txt
E 0 gone2.txt
E 0 files
E 0 gone3.txt
S 0 empty.txt
$(sed 's/^/E 0 /' <<<"$run")
S 7 files/n.txt
E 0 gone4.txt" "$(log_summary)"
  check "$word order: log layout" ok "$(log_layout_ok)"
  check "$word order: n.txt identical" same \
    "$(cmp -s "$OPUS/files/n.txt" "$FAR/n.txt" && echo same || echo differs)"
done <<'ROWS'
smb|rz -b -q
ssb|rz --ymodem -b -q
ROWS

# The "-" port: the line is the engine's stdin and stdout; all sent: exit 0.
fresh_dirs
make_files
printf 'small.txt\r\nbig.bin\r\n' >"$OPUS/EZapta01.lst"
start_line
far "$FAR" rz -b -q
(cd "$OPUS" && ZAPTA_PORT1=- timeout 60 "$ENGINE" p1 s38400 Lxfer01.log smb f \
  @EZapta01.lst <"$WORK/a" >"$WORK/a" 2>"$WORK/engine.err")
RC=$?
wait_far
stop_line
check "stdin line exit" 0 "$RC"
check "stdin line big identical" same \
  "$(cmp -s "$OPUS/big.bin" "$FAR/big.bin" && echo same || echo differs)"
check "stdin line log" "S 6 small.txt
S 1000000 big.bin" "$(log_summary)"

# A caller that already has the file and refuses it: E, not S.
fresh_dirs
make_files
printf 'old\n' >"$FAR/small.txt"
printf 'small.txt\r\n' >"$OPUS/EZapta01.lst"
start_line
far "$FAR" rz -b -q -p
engine p1 s38400 Lxfer01.log smb f @EZapta01.lst
wait_far
stop_line
check "refused exit" 1 "$RC"
check "refused log" "E 6 small.txt" "$(log_summary)"
check "refused kept" old "$(cat "$FAR/small.txt")"

finish
