# fault_engine.sh - an engine that cannot start or dies, and a break at
# the driver before the engine runs, with no terminal.
#
# engine_outcomes.sh covers the common cases (a missing engine, one that
# is not executable, death by SIGINT, SIGTERM and SIGKILL, Ctrl-C typed at
# a terminal in the engine and in the driver); the rows here are the other
# ways an engine goes wrong. Each checks the exit code, that nothing is
# printed but the one line on stderr of an engine that cannot start, and
# what is left: no result file, the activity log untouched,
# the transfer log and the send list removed.
source "${ZAPTA_TESTS:?}/blackbox/road_common.sh" || exit 1
deliverable "${1:?the deliverable to test: zapta8k-g or zapta8k}"
export ZAPTA_PORT1=- LC_ALL=C
# A shell killed by SIGSEGV or SIGQUIT would leave a core file behind.
ulimit -c 0

# Rows: name | how vizave.com is made | ENGINE_LOG | ENGINE_SIGNAL | exit code
# | why it cannot start
while IFS='|' read -r name setup log signal expected reason; do
  new_request "$name"
  engine="$opus/vizave.com"
  case $setup in
    random) head -c 4096 /dev/urandom >"$engine" ;;
    empty) : >"$engine" ;;
    cut-elf) head -c 200 "$(type -P true)" >"$engine" ;;
    directory) rm "$engine" && mkdir "$engine" ;;
    dangling) rm "$engine" && ln -s "$opus/no-such-engine" "$engine" ;;
    loop) rm "$engine" && ln -s vizave.com "$engine" ;;
    no-interpreter) printf '#!/no/such/shell\n' >"$engine" ;;
    bad-interpreter) printf '#!%s\n' "$opus/OPUS.LOG" >"$engine" ;;
  esac
  [ "$setup" != stand-in ] && [ -f "$engine" ] && chmod 755 "$engine"
  ENGINE_LOG=${log:+$WORK/log} ENGINE_SIGNAL=$signal run_driver "$opus" "$PROGRAM" -T1
  check "$name: exit code" "$expected" "$RC"
  check "$name: nothing on stdout" "" "$OUT"
  check "$name: stderr" "${reason:+cannot start ./vizave.com: $reason}" "$ERR"
  check_leftovers "$name" "$opus" "$log"
done <<'ROWS'
random bytes|random|||11|not a program
empty file|empty|||11|not a program
ELF cut short|cut-elf|||11|not a program
a directory|directory|||5|access denied
dangling symlink|dangling|||2|file not found
symlink loop|loop|||3|path not found
missing interpreter|no-interpreter|||2|file not found
interpreter not a program|bad-interpreter|||5|access denied
killed by SIGSEGV|stand-in||SEGV|11
killed by SIGQUIT|stand-in||QUIT|3
killed by SIGHUP|stand-in||HUP|1
killed by SIGSEGV after its log|stand-in|log|SEGV|0
ROWS

# --- a break at the driver before the engine runs, with no terminal: the
# control file is a pipe nobody writes, so the driver waits on it.
for signal in INT QUIT; do
  new_request "break $signal"
  rm "$opus/${PREFIX}01.ctl"
  mkfifo "$opus/${PREFIX}01.ctl"
  fresh_record
  (cd "$opus" && exec timeout -s KILL 20 "$ZAPTA_BIN/$PROGRAM" -T1 \
    >"$WORK/out" 2>"$WORK/err" </dev/null) &
  runner=$!
  driver=
  wait_for pgrep -P "$runner" >/dev/null && driver=$(pgrep -P "$runner")
  if [ -n "$driver" ] && wait_for has_open "$driver" "$opus/${PREFIX}01.ctl"; then
    kill -s "$signal" "$driver"
    wait "$runner"
    check "SIG$signal in the driver: exit code" 1 "$?"
    report=$(cat "$WORK/err")
    check "SIG$signal in the driver: report" "Run Time Error [step 07 control] User Break " "$report"
    check "SIG$signal in the driver: nothing on stdout" "" "$(cat "$WORK/out")"
    check "SIG$signal in the driver: nothing written" "${PREFIX}01.ctl OPUS.LOG files upload vizave.com" \
      "$(cd "$opus" && ls | sort | tr '\n' ' ' | sed 's/ $//')"
    check_absent "SIG$signal in the driver: no engine" "$RECORD/started"
  else
    kill "$runner" 2>/dev/null
    check "SIG$signal in the driver: waiting on the control file" waiting "not waiting"
  fi
done

finish
