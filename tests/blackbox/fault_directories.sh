# fault_directories.sh - a directory where the control file or the activity
# log should be: the run fails at the open, naming it, exit code 1, before
# the engine runs.
source "${ZAPTA_TESTS:?}/blackbox/road_common.sh" || exit 1
deliverable "${1:?the deliverable to test: zapta8k-g or zapta8k}"
export ZAPTA_PORT1=/dev/null LC_ALL=C

# Rows: name | file made a directory | message (@ is the OPUS directory) |
# result file (printf format, - for none); # is the deliverable's prefix.
while IFS='|' read -r name file message result; do
  file=${file//\#/$PREFIX}
  message=${message//\#/$PREFIX}
  new_request "$name"
  rm -f "$opus/$file" && mkdir "$opus/$file"
  ENGINE_LOG="$WORK/log" run_driver "$opus" "$PROGRAM" -T1
  check "$name: message" "${message//@/$opus}" "$OUT"
  check "$name: exit code" 1 "$RC"
  if [ "$result" = - ]; then
    check_absent "$name: no engine run" "$RECORD/started"
    check_absent "$name: no result file" "$opus/${PREFIX}01.log"
  else
    check_file "$name: result file" "$opus/${PREFIX}01.log" "${result//@/$opus}"
  fi
done <<'ROWS'
control file|#01.ctl|Open : access denied (#01.ctl)|-
activity log|OPUS.LOG|Open : access denied (@/OPUS.LOG)|-
ROWS

finish
