# vizave_log_limit.sh - a file-size limit that lets an upload be stored
# but not the transfer log's line.
#
# A 40-byte limit (a sysop's ulimit) and a 16-byte upload: the file fits,
# but neither the note the engine keeps of its uploads (to take them back
# when the log fails) nor the log's line, both longer than 40 bytes, can
# be written. Whether SIGXFSZ is ignored or at its default, the engine
# says why, does not keep the upload it could not note (the caller gets
# ZFERR for it, not the confirmation), ends with exit code 1, and leaves
# neither the log nor its `.part`. (lrzsz's sz answers that ZFERR with a
# ZNAK and then ends with exit code 0 all the same.)
source "$ZAPTA_TESTS/support/blackbox.sh"
source "$ZAPTA_TESTS/support/vizave.bash"
require_tools
if ! command -v prlimit >/dev/null; then
  skip "$(basename "$0")" "needs prlimit"
  finish
  exit
fi

for xfsz in ignored default; do
  fresh_dirs
  printf 'sixteen bytes..\n' >"$FAR/small.txt"
  start_line
  far "$FAR" sz -b -q small.txt
  # (the engine's stderr through a pipe, which the limit does not touch)
  if [ $xfsz = ignored ]; then trap '' XFSZ; fi
  (cd "$OPUS" && ZAPTA_PORT1="$WORK/a" exec prlimit --fsize=40 timeout 60 \
    "$ENGINE" p1 s38400 Lxfer01.log rmb f "$OPUS/upload/." 2>&1) |
    cat >"$WORK/engine.err"
  RC=${PIPESTATUS[0]}
  trap - XFSZ
  wait_far
  stop_line
  name="SIGXFSZ $xfsz:"
  check "$name the caller's sz" 0 "$FAR_RC"
  check "$name exit" 1 "$RC"
  check "$name said why" 1 "$(grep -c 'cannot write transfer log: File too large' "$WORK/engine.err")"
  check "$name said why it kept nothing" 1 \
    "$(grep -c 'cannot note the upload: File too large' "$WORK/engine.err")"
  check "$name no log, whole or part" "" "$(cd "$OPUS" && ls xfer01.log* 2>/dev/null)"
  check "$name nothing left in the upload directory" "" "$(ls -A "$OPUS/upload")"
done

finish
