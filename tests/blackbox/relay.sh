# relay.sh - zapta-relay between a line and a DOS emulator's COM port.
#
# The line is a pseudo-terminal pair ($WORK/a the node's device, $WORK/b
# the caller's end); the emulator's side is a reader and writer on the
# relay's link $WORK/com1. Before, during and after a run holds the line:
# - before: bytes pass both ways between the caller and the emulator, and
#   the speed the emulator sets on its COM port is set on the device (but
#   not while a run holds the line);
# - while held: the run's program reads and writes the device alone; what
#   the caller sends reaches only it, what the emulator writes reaches no
#   one, and the emulator receives nothing;
# - after: bytes pass both ways again, on a line that was never dropped;
# - hold's exit code is the program's; a second run is refused while one
#   holds the line, and with no relay the program does not run at all.
source "$ZAPTA_TESTS/support/blackbox.sh"
source "$ZAPTA_TESTS/support/line.bash"
RELAY="$ZAPTA_BIN/zapta-relay"
if ! command -v socat >/dev/null; then
  skip "$(basename "$0")" "socat is not installed"
  finish
  exit
fi
RELAY_PID=
EMULATOR_PID=
CALLER_PID=
relay_cleanup() {
  local pid
  for pid in "$RELAY_PID" "$EMULATOR_PID" "$CALLER_PID" "$SOCAT_PID"; do
    [ -n "$pid" ] && { kill -KILL "$pid" && wait "$pid"; } 2>/dev/null
  done
  rm -rf "$WORK"
}
trap relay_cleanup EXIT

# until_true COMMAND...: waits (10 s at most) until COMMAND succeeds.
until_true() {
  timeout 10 bash -c "until $*; do sleep 0.02; done"
}

# holds FILE TEXT: "yes" once FILE holds exactly TEXT (10 s at most).
holds() {
  if until_true "[ \"\$(cat '$1' 2>/dev/null)\" = '$2' ]"; then echo yes; else
    echo "no: $(cat -v "$1" 2>/dev/null)"; fi
}

start_line
"$RELAY" serve "$WORK/a" "$WORK/com1" "$WORK/relay.sock" 2>"$WORK/relay.err" &
RELAY_PID=$!
until_true "[ -S '$WORK/relay.sock' ] && [ -e '$WORK/com1' ]"
check "the emulator's COM port is a pseudo-terminal" yes \
  "$(readlink "$WORK/com1" | grep -q '^/dev/pts/' && echo yes)"
# The emulator and the caller: each end read into a file, raw.
socat -u FILE:"$WORK/com1",raw,echo=0 CREATE:"$WORK/emulator.in" &
EMULATOR_PID=$!
socat -u FILE:"$WORK/b",raw,echo=0 CREATE:"$WORK/caller.in" &
CALLER_PID=$!
until_true "[ -e '$WORK/emulator.in' ] && [ -e '$WORK/caller.in' ]"

# --- before: both ways
printf 'ring' >"$WORK/b"
check "before: caller to emulator" yes "$(holds "$WORK/emulator.in" ring)"
printf 'hello' >"$WORK/com1"
check "before: emulator to caller" yes "$(holds "$WORK/caller.in" hello)"
stty -F "$WORK/com1" 9600
check "before: the emulator's speed reaches the device" yes \
  "$(until_true "stty -F '$WORK/a' speed | grep -qx 9600" && echo yes)"

# --- held: a run reads 12 bytes from the device, answers, and waits
# until told to end.
cat >"$WORK/run" <<RUN
#!/bin/bash
touch '$WORK/started'
head -c 12 <'$WORK/a' >'$WORK/run.in'
stty -F '$WORK/a' speed >'$WORK/run.speed'
printf 'from-run' >'$WORK/a'
until [ -e '$WORK/end' ]; do sleep 0.02; done
exit 7
RUN
chmod 755 "$WORK/run"
"$RELAY" hold "$WORK/relay.sock" "$WORK/run" 2>"$WORK/hold.err" &
hold=$!
until_true "[ -e '$WORK/started' ]"
stty -F "$WORK/com1" 2400
printf 'LEAK' >"$WORK/com1"
printf 'engine-bytes' >"$WORK/b"
check "held: the run gets the caller's bytes" yes "$(holds "$WORK/run.in" engine-bytes)"
check "held: the caller gets the run's bytes" yes "$(holds "$WORK/caller.in" hellofrom-run)"
"$RELAY" hold "$WORK/relay.sock" /bin/true 2>"$WORK/second.err"
check "held: a second run is refused" 1 "$?"
check "held: the refusal" \
  "zapta-relay: the relay at $WORK/relay.sock did not hand the line over (another run holds it?)" \
  "$(cat "$WORK/second.err")"
touch "$WORK/end"
wait "$hold"
check "hold: the program's exit code" 7 "$?"
check "held: the emulator received nothing" ring "$(cat "$WORK/emulator.in")"
check "held: the emulator's speed does not reach the run's line" 9600 "$(cat "$WORK/run.speed")"
check "after: the emulator's speed reaches the device" yes \
  "$(until_true "stty -F '$WORK/a' speed | grep -qx 2400" && echo yes)"

# --- after: both ways again; the emulator's bytes of the hold are gone.
printf 'back' >"$WORK/b"
check "after: caller to emulator" yes "$(holds "$WORK/emulator.in" ringback)"
printf 'again' >"$WORK/com1"
check "after: emulator to caller, nothing of the hold" yes \
  "$(holds "$WORK/caller.in" hellofrom-runagain)"
check "after: the line was never dropped" yes "$(kill -0 "$SOCAT_PID" && echo yes)"
check "the relay's report" "zapta-relay: $WORK/com1 is the emulator's COM port on $WORK/a
zapta-relay: the line is handed to a run
zapta-relay: the line is back (4 bytes the emulator wrote meanwhile dropped)" \
  "$(cat "$WORK/relay.err")"

# --- the relay ends on SIGTERM and removes its link and socket.
kill -TERM "$RELAY_PID"
wait "$RELAY_PID"
check "relay: SIGTERM ends it" 0 "$?"
RELAY_PID=
check_absent "relay: link removed" "$WORK/com1"
check_absent "relay: socket removed" "$WORK/relay.sock"

# --- with no relay, hold runs nothing.
"$RELAY" hold "$WORK/relay.sock" "$WORK/run" 2>"$WORK/none.err"
check "no relay: hold fails" 1 "$?"
check "no relay: the reason" yes "$(grep -q '^zapta-relay: no relay holds the line at ' "$WORK/none.err" && echo yes)"

# --- a file that is not a socket where the socket should be: refused,
# and left alone.
printf 'keep' >"$WORK/not-a-socket"
"$RELAY" serve "$WORK/a" "$WORK/com1" "$WORK/not-a-socket" 2>"$WORK/refused.err"
check "not a socket: refused" 1 "$?"
check_bytes() { check "$1" "$2" "$(cat "$3")"; }
check_bytes "not a socket: left alone" keep "$WORK/not-a-socket"
check_absent "not a socket: no link left" "$WORK/com1"

"$RELAY" 2>/dev/null
check "no arguments: 2" 2 "$?"

finish
