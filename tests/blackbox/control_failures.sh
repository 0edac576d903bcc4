# control_failures.sh - control files that end the run before the engine:
# a missing Modem, Log, Uploads or Downloads keyword, and a name that fills
# its 180 characters. Each gives its message, exit code 1, no send list,
# and no engine run, in both deliverables.
source "$ZAPTA_TESTS/support/blackbox.sh"

# The line of port 1 is no terminal, so nothing real is opened.
export ZAPTA_PORT1=/dev/null

# An engine that leaves a mark when it is started.
engine() {
  printf '#!/bin/sh\ntouch engine-ran\nexit 0\n' >"$1/vizave.com"
  chmod 755 "$1/vizave.com"
}

# run DIR PROGRAM: runs the program with -T1 in DIR; sets OUT and RC.
run() {
  (cd "$1" && timeout 20 "$ZAPTA_BIN/$2" -T1 \
    >"$WORK/out" 2>"$WORK/err" </dev/null)
  RC=$?
  OUT=$(cat "$WORK/out")
}

modem=$'Modem 1 960 0 0 960\r\n'
paths=$'Log C:\\OPUS\\OPUS.LOG\r\nUploads C:\\UP\\\r\nDownloads C:\\FILES\\\r\n'
full=$(printf 'N%.0s' $(seq 180))
long="C:\\$(printf 'L%.0s' $(seq 200)).ZIP"

# row NAME BYTES EXPECTED: the control file BYTES in both deliverables.
row() {
  local program expected
  expected=$(printf '%s' "$3" | cut -c1-101)
  for program in zapta8k-g zapta8k; do
    deliverable "$program"
    next_dir case
    engine "$DIR"
    printf '%s' "$2" >"$DIR/${PREFIX}01.ctl"
    run "$DIR" "$program"
    check "$program $1: message" "$expected" "$OUT"
    check "$program $1: exit code" 1 "$RC"
    check_absent "$program $1: no send list" "$DIR/${PREFIX}01.lst"
    check_absent "$program $1: no engine run" "$DIR/engine-ran"
  done
}

row "empty file" "" "Modem : keyword not found"
row "no Modem" "${paths}Send C:\\A.ZIP"$'\r\n' "Modem : keyword not found"
row "no Log" "${modem}Uploads C:\\UP\\ Downloads C:\\F\\ Send C:\\A.ZIP" \
  "Log : keyword not found"
row "Log glued to its value" "${modem}Log=C:\\L Uploads U Downloads D" \
  "Log : keyword not found"
row "no Uploads" "${modem}Log C:\\L"$'\n'"Downloads D"$'\n'"Send C:\\A.ZIP" \
  "Uploads : keyword not found"
row "no Downloads" "${modem}Log C:\\L Uploads U"$'\r\n'"Send C:\\A.ZIP" \
  "Downloads : keyword not found"
row "Log path of 180 characters" "${modem}Log $full"$'\r\n' \
  "Log : name too long ($full"
row "Send name of 200 characters" "${modem}${paths}Send $long" \
  "Send : name too long ($long"

# The message has no line end after it.
last=$(printf '%s' "Send : name too long ($long" | cut -c1-101)
check "no line end after the message" "$(printf '%s' "$last" | od -c)" \
  "$(od -c <"$WORK/out")"

finish
