# node.bash - an OPUS node directory and the control file OPUS writes there.
#
# Sourced after support/blackbox.sh by the scripts that run the driver in
# a node of their own (tests/blackbox/road_common.sh, support/transfer.bash).

# make_node DIR: a node directory with files/ (what is offered for
# download), upload/ and an empty activity log OPUS.LOG.
make_node() {
  mkdir -p "$1/files" "$1/upload"
  : >"$1/OPUS.LOG"
}

# write_control FILE MODEM LOG UPLOADS [ENTRY...]: a control file with CR LF
# line ends, as OPUS writes it; MODEM is the five hexadecimal values,
# UPLOADS also stands for the downloads directory (which the driver reads
# and never uses), each ENTRY a line such as "Send /x/demo.zip".
write_control() {
  local file=$1 modem=$2 log=$3 uploads=$4 entry
  shift 4
  {
    printf 'Type Zapta8K\r\nModem %s\r\nLog %s\r\n' "$modem" "$log"
    printf 'Uploads %s\r\nDownloads %s\r\n' "$uploads" "$uploads"
    for entry in "$@"; do printf '%s\r\n' "$entry"; done
  } >"$file"
}

# check_leftovers NAME DIR LOGGED: what a run of the deliverable ($PREFIX)
# for task 1 left in the node DIR whose engine sent demo.zip (4 bytes):
# with LOGGED "log" the result file's one line and one activity line,
# else no result file and the activity log untouched; the transfer log and
# the send list are gone either way.
check_leftovers() {
  local name=$1 dir=$2 logged=$3
  if [ "$logged" = log ]; then
    check_file "$name: result file" "$dir/${PREFIX}01.log" "Sent $dir/files/demo.zip 4\r\n"
    check "$name: one activity line" 1 "$(wc -l <"$dir/OPUS.LOG")"
  else
    check_absent "$name: no result file" "$dir/${PREFIX}01.log"
    check "$name: activity log untouched" "" "$(cat "$dir/OPUS.LOG")"
  fi
  check_absent "$name: transfer log removed" "$dir/xfer01.log"
  check_absent "$name: send list removed" "$dir/${PREFIX}01.lst"
}
