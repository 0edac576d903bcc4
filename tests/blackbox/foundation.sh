# foundation.sh - the driver starts, finds its work files by task number,
# shows its banner only on the terminal, and fails in its one way.
source "$ZAPTA_TESTS/support/blackbox.sh"

# run DIR PROGRAM ARGS...: runs a program in DIR; sets OUT, ERR and RC.
run() {
  local dir=$1
  shift
  (cd "$dir" && "$@" >"$WORK/out" 2>"$WORK/err" </dev/null)
  RC=$?
  OUT=$(cat "$WORK/out")
  ERR=$(cat "$WORK/err")
}

empty="$WORK/empty"
mkdir "$empty"

# --- which control file each command line looks for
while IFS='|' read -r program args expected; do
  # shellcheck disable=SC2086
  run "$empty" "$ZAPTA_BIN/$program" $args
  check "$program $args: message" "Open : file not found ($expected)" "$OUT"
  check "$program $args: exit code" 1 "$RC"
  check "$program $args: nothing on stderr" "" "$ERR"
done <<'ROWS'
zapta8k-g||EZapta00.ctl
zapta8k||DZapta00.ctl
zapta8k-g|-T7|EZapta07.ctl
zapta8k|-t7|DZapta07.ctl
zapta8k-g|-T0 -T5|EZapta05.ctl
zapta8k-g|-T5 -T7|EZapta05.ctl
zapta8k-g|-T2,X|EZapta02.ctl
zapta8k-g|-T100|EZapta100.ctl
zapta8k-g|x -t255|EZapta255.ctl
ROWS

# A line end is never printed after the message.
run "$empty" "$ZAPTA_BIN/zapta8k-g"
check "no line end after the message" "$(printf 'Open : file not found (EZapta00.ctl)' | od -c)" "$(od -c <"$WORK/out")"

# --- a failure message into a pipe whose reader is gone: exit code 1, not
# death by SIGPIPE. The FIFO is opened for reading and writing, then only
# the write end is kept, so the reader is gone before the driver starts.
mkfifo "$WORK/pipe"
for program in zapta8k-g zapta8k; do
  (
    exec 4<>"$WORK/pipe" 5>"$WORK/pipe" 4<&-
    cd "$empty" && "$ZAPTA_BIN/$program" >&5 2>"$WORK/err" </dev/null
    echo $? >"$WORK/pipe-rc"
  )
  check "$program broken pipe: exit code" 1 "$(cat "$WORK/pipe-rc")"
done

# --- a task above 255 touches no work file of another task
printf 'Modem 1 960 0 0 960\r\n' >"$empty/EZapta01.ctl"
run "$empty" "$ZAPTA_BIN/zapta8k-g" -T257
check "task 257: message" "Task : number above 255 (-T257)" "$OUT"
check "task 257: exit code" 1 "$RC"
rm "$empty/EZapta01.ctl"

# --- the banner is on the terminal, never in redirected output
if command -v tmux >/dev/null; then
  socket="zapta-$$"
  tmux -L "$socket" new-session -d -x 100 -y 30 \
    "cd '$empty' && '$ZAPTA_BIN/zapta8k-g' >'$WORK/tty-out' 2>'$WORK/tty-err'; echo \$? >'$WORK/tty-rc'; sleep 30"
  for _ in $(seq 100); do [ -s "$WORK/tty-rc" ] && break; sleep 0.1; done
  screen=$(tmux -L "$socket" capture-pane -p | head -n 4)
  tmux -L "$socket" kill-server
  expected=$(printf '%s\n%s\n%s\n' "Zapta8K-G Transfer Protocol for OPUS" \
    "Zapta8K team - drives vizave.com for OPUS" "Version 2.5")
  check "banner at the top of the screen" "$expected" "$screen"
  check "banner not in stdout" "Open : file not found (EZapta00.ctl)" "$(cat "$WORK/tty-out")"
  check "banner not in stderr" "" "$(cat "$WORK/tty-err")"
  check "exit code under a terminal" 1 "$(cat "$WORK/tty-rc")"

  # A door: the caller's terminal is the standard input and port 1's line
  # (ZAPTA_PORT1=-). That screen is the caller's: neither blanked nor
  # written, so the line written before the driver is still at the top.
  rm -f "$WORK/tty-rc"
  tmux -L "$socket" new-session -d -x 100 -y 30 \
    "cd '$empty' && echo 'the caller sees this'; ZAPTA_PORT1=- '$ZAPTA_BIN/zapta8k-g' >'$WORK/tty-out' 2>'$WORK/tty-err'; echo \$? >'$WORK/tty-rc'; sleep 30"
  for _ in $(seq 100); do [ -s "$WORK/tty-rc" ] && break; sleep 0.1; done
  screen=$(tmux -L "$socket" capture-pane -p | sed '/^$/d')
  tmux -L "$socket" kill-server
  check "door: the caller's screen untouched" "the caller sees this" "$screen"
  check "door: the message on stdout" "Open : file not found (EZapta00.ctl)" "$(cat "$WORK/tty-out")"
  check "door: exit code" 1 "$(cat "$WORK/tty-rc")"
else
  skip "banner on the terminal" "no tmux"
fi

# Without a controlling terminal the banner is skipped silently.
(cd "$empty" && setsid "$ZAPTA_BIN/zapta8k" >"$WORK/out" 2>"$WORK/err" </dev/null)
check "no terminal: only the message" "Open : file not found (DZapta00.ctl)" "$(cat "$WORK/out")"
check "no terminal: nothing on stderr" "" "$(cat "$WORK/err")"

# --- permissions, as a user the file rules apply to
if [ "$(id -u)" -eq 0 ] && id nobody >/dev/null 2>&1; then
  node="$WORK/node"
  mkdir "$node"
  printf 'Modem 1 960 0 0 960\r\n' >"$node/EZapta01.ctl"
  chmod 000 "$node/EZapta01.ctl"
  chown -R nobody "$node"
  (cd "$node" && setpriv --reuid=nobody --regid=nogroup --clear-groups \
    "$ZAPTA_BIN/zapta8k-g" -T1 >"$WORK/out" 2>"$WORK/err" </dev/null)
  check "unreadable control file" "Open : access denied (EZapta01.ctl)" "$(cat "$WORK/out")"
  # A read-only control file is opened for reading alone and read.
  printf 'Nothing to see\r\n' >"$node/EZapta02.ctl"
  chmod 444 "$node/EZapta02.ctl"
  (cd "$node" && setpriv --reuid=nobody --regid=nogroup --clear-groups \
    "$ZAPTA_BIN/zapta8k-g" -T2 >"$WORK/out" 2>"$WORK/err" </dev/null)
  check "read-only control file is read" "Modem : keyword not found" "$(cat "$WORK/out")"
else
  skip "permissions as a non-root user" "needs root to switch to nobody"
fi

finish
