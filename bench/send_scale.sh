#!/usr/bin/env bash
# send_scale.sh - a download batch of many listed files out of the engine,
# for the memory a batch costs per file.
#
#   bench/send_scale.sh BIN N [long]
#
# The node's engine sends N empty files from a send list; the caller is
# the engine itself in receive mode, storing into a tmpfs in a private
# mount namespace (root). The two talk ZMODEM over a pipe pair (socat).
# `long`: every listed name is about 1,000 bytes (the files lie four
# directories of 240 bytes deep). Prints "N files: peak RSS <KiB> KiB,
# <seconds> s" for the sending engine (GNU time's figures).
set -euo pipefail
bin=$(cd "$1" && pwd)
count=$2
long=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/node" "$work/caller/down"
folder="$work/node/files"
if [ "$long" = long ]; then
  deep=$(python3 -c 'print("/".join(c * 240 for c in "abcd"))')
  folder="$folder/$deep"
fi
mkdir -p "$folder"
python3 -c '
import sys
folder, count = sys.argv[1], int(sys.argv[2])
with open(sys.argv[3], "w") as listing:
    for i in range(1, count + 1):
        name = "%s/f%06d.dat" % (folder, i)
        open(name, "wb").close()
        listing.write(name + "\n")
' "$folder" "$count" "$work/list"
cat >"$work/sender.sh" <<SCRIPT
#!/bin/sh
cd "$work/node" && exec env ZAPTA_PORT1=- VIZAVE_IDLE_SECONDS=600 \
  /usr/bin/time -f '%M %e' -o "$work/time" "$bin/vizave.com" p1 s38400 \
  L"$work/node/out.log" smb f @"$work/list"
SCRIPT
cat >"$work/receiver.sh" <<SCRIPT
#!/bin/sh
cd "$work/caller" && exec env VIZAVE_MAX_FILES=10000000 VIZAVE_RESERVE_KB=0 \
  VIZAVE_IDLE_SECONDS=600 ZAPTA_PORT1=- "$bin/vizave.com" p1 s38400 \
  L"$work/caller/in.log" rmb f down/.
SCRIPT
chmod +x "$work/receiver.sh" "$work/sender.sh"
unshare -m --propagation private bash -c '
  work=$1
  mount -t tmpfs -o size=2g tmpfs "$work/caller/down"
  socat -t 600 EXEC:"$work/sender.sh" EXEC:"$work/receiver.sh" 2>"$work/socat.err" || cat "$work/socat.err" >&2
  sent=$(grep -c "^S " "$work/node/out.log" || true)
  read -r rss seconds <"$work/time"
  echo "$sent files: peak RSS $rss KiB, $seconds s"
' bench "$work"
