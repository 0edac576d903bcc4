#!/usr/bin/env bash
# send_scale.sh - a download batch of many listed files out of the engine,
# for the memory a batch costs per file.
#
#   bench/send_scale.sh BIN N [long] [missing]
#
# The node's engine sends N empty files from a send list; the caller is
# the engine itself in receive mode, storing into a tmpfs in a private
# mount namespace (root). The two talk ZMODEM over a pipe pair (socat).
# `long`: every listed name is about 1,000 bytes (the files lie four
# directories of 240 bytes deep). `missing`: only the first and the last
# listed file are there, every one between is missing (so its record
# waits on the file before it). Prints "N files: peak RSS <KiB> KiB,
# <seconds> s" for the sending engine (GNU time's figures), N the files
# sent.
set -euo pipefail
bin=$(cd "$1" && pwd)
count=$2
long=
missing=0
for word in "${@:3}"; do
  case $word in
    long) long=long ;;
    missing) missing=1 ;;
    *) echo "send_scale.sh: unknown word $word" >&2; exit 2 ;;
  esac
done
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
folder, count, missing = sys.argv[1], int(sys.argv[2]), sys.argv[4] == "1"
with open(sys.argv[3], "w") as listing:
    for i in range(1, count + 1):
        name = "%s/f%06d.dat" % (folder, i)
        if not missing or i in (1, count):
            open(name, "wb").close()
        listing.write(name + "\n")
' "$folder" "$count" "$work/list" "$missing"
cat >"$work/sender.sh" <<SCRIPT
#!/bin/sh
cd "$work/node" && exec env ZAPTA_PORT1=- VIZAVE_IDLE_SECONDS=600 \
  /usr/bin/time -f '%M %e' -o "$work/time" "$bin/vizave.com" p1 s38400 \
  L"$work/node/out.log" smb f @"$work/list" 2>"$work/sender.err"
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
  # (the last line: GNU time says first when the engine exited non-zero)
  read -r rss seconds < <(tail -n 1 "$work/time")
  echo "$sent files: peak RSS $rss KiB, $seconds s"
' bench "$work"
