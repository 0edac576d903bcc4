# vizave_arguments.sh - vizave.com refuses bad command lines and missing lines.
#
# Bad arguments: exit 2, one message naming the argument, no log. A line
# that cannot be opened: exit 3, an E line for each listed file. A working
# directory that was removed, or a drive root that is not absolute: exit 1,
# one line, no log.
source "$ZAPTA_TESTS/support/blackbox.sh"
ENGINE="$ZAPTA_BIN/vizave.com"
cd "$WORK" || exit 1

# name | arguments (split at |) | expected message
while IFS='|' read -r name args message; do
  read -r -a argv <<<"$args"
  rm -f xfer01.log
  timeout 10 "$ENGINE" "${argv[@]}" 2>err.txt
  check "$name exit" 2 "$?"
  check "$name message" "vizave.com: $message" "$(cat err.txt)"
  check_absent "$name no log" xfer01.log
done <<'ROWS'
no arguments||missing argument: p<port>
unknown|p1 s300 Lxfer01.log x smb f @l|bad argument 'x': unknown argument
bad port|p9x s300 Lxfer01.log smb f @l|bad argument 'p9x': port must be a number from 1 to 255
twice|p1 s300 s600 Lxfer01.log smb f @l|bad argument 's600': rate given twice
no f|p1 s300 Lxfer01.log smb @l|bad argument '@l': expected f after the transfer word
no list|p1 s300 Lxfer01.log smb f|missing argument: @<send list>
no dot|p1 s300 Lxfer01.log rmb f /up/|bad argument '/up/': upload directory must end in '.'
extra|p1 s300 Lxfer01.log rsb f up. c|bad argument 'c': nothing may follow the target of rsb
ROWS

# A port without a device: exit 3, every listed file logged E.
echo data >one.txt
printf 'one.txt\r\n%s/none.txt\r\n' "$WORK" >list.lst
ZAPTA_PORT7= timeout 10 "$ENGINE" p7 s300 Lxfer01.log smb f @list.lst 2>err.txt
check "no line exit" 3 "$?"
check "no line message" "vizave.com: no line for port 7 (set ZAPTA_PORT7)" \
  "$(tail -1 err.txt)"
check_file "no line log" xfer01.log \
  "E 5 0 bps 0 cps 0 errors 0 8192 one.txt -1\r\nE 0 0 bps 0 cps 0 errors 0 8192 $WORK/none.txt -1\r\n"

ZAPTA_PORT1="$WORK/missing-device" timeout 10 "$ENGINE" p1 s300 Lxfer01.log \
  rmb f ./. 2>err.txt
check "no device exit" 3 "$?"
check "no device message" \
  "vizave.com: cannot open line $WORK/missing-device: No such file or directory" \
  "$(cat err.txt)"
check_file "receive without line logs nothing" xfer01.log ""

# A working directory that was removed: one line, exit 1, no log, at once.
# Outside the sanitizers the engine gets 4 GB of address space at most, so
# that a fault here cannot take the machine's memory.
mkdir "$WORK/gone"
(
  cd "$WORK/gone" && rmdir "$WORK/gone" || exit 99
  LC_ALL=C grep -q -a __asan_init "$ENGINE" || ulimit -v 4000000
  exec timeout 10 "$ENGINE" p1 s300 "L$WORK/gone.log" smb f "@$WORK/list.lst"
) 2>err.txt
check "removed working directory exit" 1 "$?"
check "removed working directory message" \
  "vizave.com: cannot get the current directory: No such file or directory" \
  "$(cat err.txt)"
check_absent "removed working directory: no log" "$WORK/gone.log"

# Dangling symlinks named like the log and like its temporary name: the
# engine writes neither target; the log is a file of its own.
mkdir -p "$WORK/links" && cd "$WORK/links" || exit 1
printf 'one.txt\r\n' >list.lst
echo data >one.txt
ln -s "$WORK/outside-log" xfer01.log
ln -s "$WORK/outside-part" xfer01.log.part
ZAPTA_PORT7= timeout 10 "$ENGINE" p7 s300 Lxfer01.log smb f @list.lst 2>err.txt
check "symlinked log exit" 3 "$?"
check_absent "symlinked log: nothing written through it" "$WORK/outside-log"
check_absent "symlinked log: nothing written through its temporary name" "$WORK/outside-part"
check "symlinked log: a file of its own" regular "$([ -f xfer01.log ] && [ ! -L xfer01.log ] && echo regular)"
check_file "symlinked log: its line" xfer01.log "E 5 0 bps 0 cps 0 errors 0 8192 one.txt -1\r\n"
check_absent "symlinked log: no temporary name left" xfer01.log.part
cd "$WORK" || exit 1

finish

# A drive root that is not absolute: one line, exit 1, no log, as the
# driver refuses it ("Drive : root not absolute").
rm -f xfer01.log
ZAPTA_DRIVE_C=dos/c timeout 10 "$ENGINE" p1 s300 Lxfer01.log rmb f ./. 2>err.txt
check "relative drive root exit" 1 "$?"
check "relative drive root message" \
  "vizave.com: drive root not absolute (ZAPTA_DRIVE_C=dos/c)" "$(cat err.txt)"
check_absent "relative drive root: no log" xfer01.log
