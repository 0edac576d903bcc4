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
