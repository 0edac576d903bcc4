#!/bin/sh
# make_request.sh - lays out an OPUS node holding one request of N files.
#
#   make_request.sh NODE COUNT ENGINE
#
# NODE gets what OPUS leaves before it starts a protocol for task 1: the
# control file EZapta01.ctl (port 1, 9600 bps, COUNT Send entries, CR LF
# line ends), an empty activity log OPUS.LOG, and ENGINE copied in as
# ./vizave.com. Beside the node, NODE.log is the transfer log the stand-in
# engine copies into place: one record per entry, in the same order, most
# of them sent, every twentieth aborted (E), given up (X) or cut (L), so
# the result file leaves some out. The same COUNT always gives the same
# bytes.
set -eu
node=$1
count=$2
engine=$3

mkdir -p "$node"
: >"$node/OPUS.LOG"
rm -f "$node/EZapta01.log" "$node/EZapta01.lst" "$node/xfer01.log"
cp "$engine" "$node/vizave.com"

awk -v node="$node" -v count="$count" -v ctl="$node/EZapta01.ctl" \
  -v transfers="$node.log" 'BEGIN {
  printf "Modem 1 2580 0 0 2580\r\n" > ctl
  printf "Log %s/OPUS.LOG\r\n", node > ctl
  printf "Uploads %s/upload/\r\n", node > ctl
  printf "Downloads %s/files/\r\n", node > ctl
  for (i = 1; i <= count; i++) {
    name = sprintf("%s/files/FILE%06d.ZIP", node, i)
    printf "Send %s\r\n", name > ctl
    status = "S"
    if (i % 20 == 7) status = "E"
    if (i % 20 == 13) status = "X"
    if (i % 20 == 17) status = "L"
    size = (i * 7919) % 999983
    printf "%s %d 9600 bps 960 cps 0 errors 0 8192 %s -1\r\n", status, size, name > transfers
  }
}'
